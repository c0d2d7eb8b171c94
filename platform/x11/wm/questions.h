// What a rule may learn of another, or ask another to do: each a narrow
// interface that one rule (or the link) answers, handed by the link to the
// rule that asks when it is made. A rule asks only rules that come before it
// in the link's list, so that the questions run one way and no rule's file
// includes another's.
#pragma once

#include <X11/Xlib.h>

namespace abc::x11::wm {

// Answered by Stacking, asked by Placement: whether the manager's frames of
// the windows shown before a window are known yet.
class FramesKnown {
 public:
  // Whether a window that does not stay on top, shown before `xwindow` and
  // given to the manager, has not had its frame looked at since: what the
  // manager framed it with is not known yet.
  virtual bool FrameUnknownBefore(::Window xwindow) const = 0;

 protected:
  ~FramesKnown() = default;
};

// Answered by Focus, asked by Stacking, which brings windows to the front
// through the manager's activation where there is one.
class Activations {
 public:
  // The window of the program that should hold the focus (None: none).
  virtual ::Window Owner() const = 0;
  // Asks for the window to be brought to the front with the focus, at
  // server time `time`.
  virtual void RequestActivation(::Window xwindow, Time time) = 0;

 protected:
  ~Activations() = default;
};

// Answered by the link, asked by Handover: a window is withdrawn from the
// manager, or shown again without it, by the rules rather than the program;
// every rule is told (By::kRules).
class RuleShows {
 public:
  virtual void WithdrawFromManager(::Window xwindow) = 0;
  virtual void ShowAgain(::Window xwindow) = 0;

 protected:
  ~RuleShows() = default;
};

}  // namespace abc::x11::wm

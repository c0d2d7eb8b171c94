// What every window-manager rule is to the link that runs them
// (window_manager.h): the steps of the program's windows it is told of, the
// server's events it hears, and its timed work. The link holds the rules in
// one ordered list and runs each step as a loop over it; a rule keeps its
// own state, and learns what it needs of another rule only through the
// question the link hands it when it is made (questions.h).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/backend.h"
#include "platform/x11/wm/deadline.h"
#include "platform/x11/wm/managed_window.h"

namespace abc::x11::wm {

// Whether `event` is one that the root reports of a change of one of its
// children (a window shown, hidden, moved, restacked, reparented, made or
// destroyed), which only the root's SubstructureNotifyMask brings.
bool ReportsRootChild(const XEvent& event, ::Window root);

// Which of the server's events a rule hears (Rule::Observe).
enum class Hearing : std::uint8_t {
  // Every event but what the root reports of its children: the rule hears
  // of the program's windows from the windows themselves.
  kOwnWindows,
  // Every event, what the root reports of its children too: the managers'
  // frames shown, moved, restacked and reparented.
  kRootChildrenToo,
};

// Who shows or hides a window (Rule::Shown, Rule::Withdrawn).
enum class By : std::uint8_t {
  // The program itself.
  kProgram,
  // The rules, taking the window from the manager (Handover): the program
  // still shows it, and its focus and place in the order stay as they were.
  kRules,
};

class Rule {
 public:
  virtual ~Rule() = default;

  virtual Hearing Hears() const { return Hearing::kOwnWindows; }

  // The program has described a new, unmapped window: its record holds what
  // the program asked for it, and the properties it carries are set.
  virtual void Made(::Window /*xwindow*/, ManagedWindow& /*window*/) {}
  // The window is being shown. With By::kProgram, `activation` says whether
  // it asks for the focus as soon as the server shows it.
  virtual void Shown(::Window /*xwindow*/, ManagedWindow& /*window*/, By /*by*/,
                     Activation /*activation*/) {}
  // The window is being hidden.
  virtual void Withdrawn(::Window /*xwindow*/, ManagedWindow& /*window*/, By /*by*/) {}
  // The window is gone, and so is its record.
  virtual void Forget(::Window /*xwindow*/) {}

  // Every event the X server sends the program that the rule hears, once,
  // in the server's order, after the records have taken what it tells of
  // the program's windows (ManagedWindows::Observe).
  virtual void Observe(const XEvent& /*event*/) {}
  // Does the rule's work that is due at `now_ms`. The rules run after every
  // event the program reads, and when a deadline they showed comes.
  virtual void Tick(std::uint32_t /*now_ms*/) {}
  // Shows `wake` when the rule wants to run next.
  virtual void Wake(NextWake& /*wake*/) const {}
};

}  // namespace abc::x11::wm

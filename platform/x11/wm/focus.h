// Activation and the keyboard focus: a window shown or activated by the
// program asks the manager for the focus (or takes it itself, where no
// manager would give it), with a real server timestamp; the focus handed
// over by the manager (WM_TAKE_FOCUS) is taken; and the keys are kept from
// ending up with nobody (see KeepFocus).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <set>

#include "platform/backend.h"
#include "platform/x11/wm/context.h"
#include "platform/x11/wm/deadline.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/questions.h"
#include "platform/x11/wm/rule.h"

namespace abc::x11::wm {

class Focus final : public Rule, public Activations {
 public:
  // Every argument must outlive this.
  explicit Focus(const Context& context);
  Focus(const Focus&) = delete;
  Focus& operator=(const Focus&) = delete;

  // Makes the window the active one: brought to the front with the keyboard
  // focus. Does nothing for a window that never takes the focus.
  void Activate(::Window xwindow);

  ::Window Owner() const override { return focus_owner_; }
  void RequestActivation(::Window xwindow, Time time) override;

  // Before the window is mapped, by the program: with kActivate it asks for
  // the focus as soon as the server shows it; with kNoActivate it asks not
  // to be given it. Mapped again by the rules: it asks for the focus if it
  // should hold it.
  void Shown(::Window xwindow, ManagedWindow& window, By by, Activation activation) override;
  void Withdrawn(::Window xwindow, ManagedWindow& window, By by) override;
  void Forget(::Window xwindow) override;
  void Observe(const XEvent& event) override;
  // Looks at the focus, and at an activation asked of the manager, when a
  // look is due.
  void Tick(std::uint32_t now_ms) override;
  void Wake(NextWake& wake) const override;

 private:
  bool Viewable(::Window xwindow);
  // Whether the window asks for the focus as soon as the server shows it.
  void ActivateWhenShown(::Window xwindow, bool activate);
  // Follows the X focus from the server's focus events (see focus_holder_).
  void FollowFocus(const XFocusChangeEvent& event);
  void FocusDirectly(::Window xwindow, Time time);
  void SetUserTime(::Window xwindow, Time time);
  void KeepFocus();
  // Has the focus looked at `delay_ms` from now.
  void CheckFocusIn(std::uint32_t delay_ms);
  // The manager gave the focus to a window of the program that refuses it:
  // the window that should have it takes it back.
  void TakeBackFrom(::Window refusing);
  // Sets the focus on the window whose activation was asked of the manager,
  // if the manager did not give it (see RequestActivation).
  void CheckActivation();

  const Context& context_;
  // The window of the program that should hold the focus: the one last
  // activated, or last given the focus.
  ::Window focus_owner_ = None;
  // The window of the program that holds the X focus now, as the server's
  // focus events tell (None: none of them).
  ::Window focus_holder_ = None;
  // The windows that ask for the focus as soon as the server shows them.
  std::set<::Window> activate_when_shown_;
  // When the focus is to be looked at next (see KeepFocus), if at all.
  Deadline focus_check_;
  // Whether the last attempt to take the focus back went through the manager.
  bool focus_retake_asked_ = false;
  int focus_checks_left_ = 0;
  // The window whose activation was last asked of the manager, until the
  // focus has come to it, and when it is to be looked at whether it has
  // (see CheckActivation): armed while there is one.
  ::Window activation_asked_ = None;
  Deadline activation_check_;
  // Until when, after a window of the program was hidden, a focus the
  // manager gives a window of its own is taken back (see KeepFocus).
  Deadline after_hide_;
};

}  // namespace abc::x11::wm

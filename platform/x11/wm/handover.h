// The windows that stay on top, shown without the manager (override-
// redirect) under a manager that would not keep them where they belong.
//
// A manager that raises a clicked window above the windows that stay on top
// and keeps it there (Stacking), frames them with a title bar they ask not
// to have (Stacking), or keeps a place or size of its own for them
// (Placement) is learned to have that trait (Manager::Learn), and from the
// turn that follows, those windows are the program's to place, stack and
// focus: the ones that are shown are taken from the manager as the ICCCM has
// it (withdrawn, and shown again once the manager has let go of them: back
// on the root with WM_STATE withdrawn or gone, or after a short while all
// the same), one held back and not yet given to the manager is shown without
// it from the start, and so is each new one, made under a manager known to
// have such a trait. A manager that still hides such a window as the last
// step of letting go has it shown again, a limited number of times. Nothing
// here waits: the manager's letting go is answered by later events, or by
// Tick once its time has come.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>

#include "platform/x11/wm/context.h"
#include "platform/x11/wm/deadline.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/questions.h"
#include "platform/x11/wm/rule.h"

namespace abc::x11::wm {

class Handover final : public Rule {
 public:
  // Every argument must outlive this; `shows` withdraws and shows again the
  // windows taken from the manager.
  Handover(const Context& context, RuleShows& shows);
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

  Hearing Hears() const override { return Hearing::kRootChildrenToo; }
  // A new window that stays on top is shown without a manager known to have
  // a trait that calls for it.
  void Made(::Window xwindow, ManagedWindow& window) override;
  void Shown(::Window xwindow, ManagedWindow& window, By by, Activation activation) override;
  void Withdrawn(::Window xwindow, ManagedWindow& window, By by) override;
  void Forget(::Window xwindow) override;
  void Observe(const XEvent& event) override;
  // Takes the shown windows from the manager once a trait that calls for it
  // has been learned, and shows without the manager the windows it has not
  // let go of in time.
  void Tick(std::uint32_t now_ms) override;
  void Wake(NextWake& wake) const override;

 private:
  // What is kept of each window the program has shown.
  struct Showing {
    // Shown by the program and not hidden by it since.
    bool shown_by_program = false;
    // Being taken from the manager, until it lets go of the window or this
    // comes (ManagedWindow::handing_over says so to the other rules).
    Deadline hand_over;
    // How many more times the window is shown again when someone else
    // hides it.
    int remaps_left = 0;
  };

  void HandOver(::Window xwindow, ManagedWindow& record, Showing& showing);
  // Whether the window's WM_STATE says it is withdrawn (or is missing).
  bool IsWithdrawn(::Window xwindow);
  // Shows the window without the manager once the manager has let go of it:
  // it is back on the root and withdrawn.
  void NoteLetGo(::Window xwindow);
  void ShowUnmanaged(::Window xwindow, ManagedWindow& record, Showing& showing);

  const Context& context_;
  RuleShows& shows_;
  std::map<::Window, Showing> showings_;
  // The manager's lessons acted on (Manager::Lessons).
  std::uint32_t lessons_seen_ = 0;
};

}  // namespace abc::x11::wm

// The windows that stay on top, shown without the manager (override-
// redirect) under a manager that would not keep them where they belong, and
// the one way the rules learn what a manager is like (Learn).
//
// A manager that raises a clicked window above the windows that stay on top
// and keeps it there (Stacking), frames them with a title bar they ask not
// to have (Stacking), or keeps a place or size of its own for them
// (Placement) is learned to have that trait, and from then on those windows
// are the program's to place, stack and focus: the ones that are shown are
// taken from the manager as the ICCCM has it (withdrawn, and shown again
// once the manager has let go of them: back on the root with WM_STATE
// withdrawn or gone, or after a short while all the same), and each new one
// is made override-redirect from the start (WindowHints). A manager that
// still hides such a window as the last step of letting go has it shown
// again, a limited number of times. Nothing here waits: the manager's
// letting go is answered by later events, or by Tick once its time has
// come.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>

#include "platform/x11/wm/context.h"
#include "platform/x11/wm/deadline.h"
#include "platform/x11/wm/focus.h"
#include "platform/x11/wm/placement.h"
#include "platform/x11/wm/traits.h"

namespace abc::x11::wm {

class Unmanaged {
 public:
  // Every argument must outlive this.
  Unmanaged(const Context& context, Focus& focus, Placement& placement);
  Unmanaged(const Unmanaged&) = delete;
  Unmanaged& operator=(const Unmanaged&) = delete;

  // Learns that the manager has `trait`, and takes every window that stays
  // on top and is shown from it, to be shown without it. Every trait the
  // rules learn goes through here.
  void Learn(ManagerTrait trait);
  // The manager kept its own place or size for the window when asked back
  // as far as it can be (Placement::CorrectPlace).
  void PlaceKept(::Window xwindow);
  // Whether the window is being taken from the manager: withdrawn, and not
  // yet shown again.
  bool HandingOver(::Window xwindow) const;

  // The program is showing the window.
  void Shown(::Window xwindow);
  // The window is being hidden by the program.
  void Withdrawn(::Window xwindow);
  void Forget(::Window xwindow);

  void Observe(const XEvent& event);
  // Shows without the manager the windows it has not let go of in time.
  void Tick(std::uint32_t now_ms);
  // Shows `wake` when it wants to run next.
  void Wake(NextWake& wake) const;

 private:
  // What is kept of each window the program has shown.
  struct Handover {
    // Shown by the program and not hidden by it since.
    bool shown_by_program = false;
    // Being taken from the manager, until it lets go of the window or this
    // comes.
    Deadline hand_over;
    // How many more times the window is shown again when someone else
    // hides it.
    int remaps_left = 0;
  };

  void HandOver(::Window xwindow, ManagedWindow& record, Handover& handover);
  // Whether the window's WM_STATE says it is withdrawn (or is missing).
  bool IsWithdrawn(::Window xwindow);
  // Shows the window without the manager once the manager has let go of it:
  // it is back on the root and withdrawn.
  void NoteLetGo(::Window xwindow);
  void ShowUnmanaged(::Window xwindow, ManagedWindow& record, Handover& handover);

  const Context& context_;
  Focus& focus_;
  Placement& placement_;
  std::map<::Window, Handover> handovers_;
};

}  // namespace abc::x11::wm

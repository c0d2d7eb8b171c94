// How the program's windows are stacked: the windows that stay on top in
// front of the program's other windows, and the one of them shown last in
// front of the others; and which of them the manager may keep at all.
//
// Managers with a layer for windows that stay on top keep that order
// themselves. Others (most tiling ones) raise a window that is clicked, the
// backdrop included, above the windows that stay on top; they are asked to
// put the order right again. A manager that does not do what it is asked,
// or does it and at once undoes it (it raises a clicked window above
// everything and keeps it there, or keeps its own order of the windows it
// manages), is learned to be one that raises clicked windows above all
// (Manager::Learn). In the same way, a manager that frames a window that
// stays on top with a title bar the window asks not to have is learned to
// give every window one, and one that keeps such a window where, or at a
// size, the program does not put it (see Placement::CorrectPlace) is
// learned to keep places of its own. Under each, the windows that stay on
// top are shown without the manager (override-redirect), where the program
// places and stacks them itself: each is taken from the manager (withdrawn,
// and shown again once the manager has let go of it, or after a short
// while), raised again whenever a window of the manager's comes in front of
// it, and shown again should the manager still hide it as it lets go.
//
// The order is read from the X server (the root's children, bottom first),
// which needs no EWMH manager. The root's reports of its children's changes
// tell when to read it, and each window's reparenting tells which of the
// root's children holds it: a frame of the manager's, or the window itself.
// Nothing here waits: reading the order and taking a window from the manager
// are each answered by later events, or by Tick once their time has come.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/x11/wm/context.h"
#include "platform/x11/wm/focus.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/placement.h"

namespace abc::x11::wm {

class Stacking {
 public:
  // Every argument must outlive this.
  Stacking(const Context& context, Focus& focus, Placement& placement);
  Stacking(const Stacking&) = delete;
  Stacking& operator=(const Stacking&) = delete;

  // The program is showing the window: it is now the newest of its kind.
  void Shown(ManagedWindow& record);
  // The window is being hidden by the program.
  void Withdrawn(ManagedWindow& record);

  void Observe(const XEvent& event);
  // Reads the order when a look is due, and shows without the manager the
  // windows the manager has let go of. Returns the milliseconds until it
  // wants to run again (negative: nothing pending).
  std::int32_t Tick(std::uint32_t now_ms);

 private:
  // A shown window of the program and the place of the root's child that
  // holds it, bottom first.
  struct Placed {
    ::Window xwindow;
    ManagedWindow* record;
    std::size_t position;
  };

  void LookAfter(std::uint32_t delay_ms);
  // Reads the order and puts it right where it is wrong.
  void Look();
  std::vector<Placed> ShownWindowsInOrder();
  // The root's child that holds `xwindow` (itself, if it is one).
  ::Window TopLevelOf(::Window xwindow);
  void NoteReparent(::Window xwindow, ::Window parent);
  // Whether the manager has framed one of `shown` that stay on top with a
  // title bar, which each window asks not to have. Looked at once a show.
  bool TitledAgainstRequest(const std::vector<Placed>& shown);
  // Asks the manager to bring `out_of_place` (managed windows) to the front,
  // each in the order the program showed them, and the window that should
  // have the focus activated last.
  void AskManagerToRaise(const std::vector<Placed>& out_of_place);
  // Raises the program's unmanaged windows among `out_of_place` itself,
  // a limited number of times (see kRaisesPerWhile).
  void RaiseUnmanaged(const std::vector<Placed>& out_of_place);
  // Learns that the manager has `trait`, and takes every window that stays
  // on top and is shown from it, to be shown without it.
  void TakeFromManager(ManagerTrait trait);
  void HandOver(::Window xwindow, ManagedWindow& record);
  // Whether the window's WM_STATE says it is withdrawn (or is missing).
  bool IsWithdrawn(::Window xwindow);
  // Shows the window without the manager once the manager has let go of it:
  // it is back on the root and withdrawn.
  void NoteLetGo(::Window xwindow, ManagedWindow& record);
  void ShowUnmanaged(::Window xwindow, ManagedWindow& record);

  const Context& context_;
  Focus& focus_;
  Placement& placement_;
  std::uint32_t shows_ = 0;
  bool look_pending_ = false;
  std::uint32_t look_ms_ = 0;
  // Whether the manager was asked to put the order right, and no look has
  // seen it right since: the look that follows the manager's answer judges
  // it.
  bool asked_ = false;
  // The program's own raises of its unmanaged windows in the current while.
  std::uint32_t raises_since_ms_ = 0;
  int raises_ = 0;
};

}  // namespace abc::x11::wm

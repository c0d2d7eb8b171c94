// How the program's windows are stacked: the windows that stay on top in
// front of the program's other windows, and the one of them shown last in
// front of the others.
//
// Managers with a layer for windows that stay on top keep that order
// themselves. Others (most tiling ones) raise a window that is clicked, the
// backdrop included, above the windows that stay on top; they are asked to
// put the order right again. A manager that does not do what it is asked,
// or does it and at once undoes it (it raises a clicked window above
// everything and keeps it there, or keeps its own order of the windows it
// manages), is learned to be one that raises clicked windows above all. In
// the same way, a manager that frames a window that stays on top with a
// title bar the window asks not to have is learned to give every window
// one. Under each, the windows that stay on top are shown without the
// manager (Handover), where the program raises them itself whenever a
// window of the manager's comes in front of them.
//
// The order is read from the X server (the root's children, bottom first),
// which needs no EWMH manager. The root's reports of its children's changes
// tell when to read it, and each window's reparenting tells which of the
// root's children holds it: a frame of the manager's, or the window itself.
// Nothing here waits: reading the order is answered by later events, or by
// Tick once its time has come.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/x11/wm/context.h"
#include "platform/x11/wm/deadline.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/questions.h"
#include "platform/x11/wm/rule.h"

namespace abc::x11::wm {

class Stacking final : public Rule, public FramesKnown {
 public:
  // Every argument must outlive this; the managed windows are brought to the
  // front through `activations` where the manager takes activation requests.
  Stacking(const Context& context, Activations& activations);
  Stacking(const Stacking&) = delete;
  Stacking& operator=(const Stacking&) = delete;

  bool FrameUnknownBefore(::Window xwindow) const override;

  Hearing Hears() const override { return Hearing::kRootChildrenToo; }
  // Shown by the program, the window is now the newest of its kind.
  void Shown(::Window xwindow, ManagedWindow& window, By by, Activation activation) override;
  void Withdrawn(::Window xwindow, ManagedWindow& window, By by) override;
  void Forget(::Window xwindow) override;
  void Observe(const XEvent& event) override;
  // Reads the order when a look is due.
  void Tick(std::uint32_t now_ms) override;
  void Wake(NextWake& wake) const override;

 private:
  // What stacking keeps of each window since it was last shown.
  struct WindowOrder {
    // When the window was last shown, in the order of the program's shows.
    std::uint32_t shown_order = 0;
    // Whether the window has been seen in front of the program's other
    // windows that stay on top, and whether the frame the manager gave it
    // has been looked at (see TitledAgainstRequest).
    bool seen_in_front = false;
    bool frame_checked = false;
  };
  // A shown window of the program and the place of the root's child that
  // holds it, bottom first.
  struct Placed {
    ::Window xwindow;
    ManagedWindow* record;
    WindowOrder* order;
    std::size_t position;
  };

  // What a window's frame tells of the manager.
  enum class Frame {
    kUnknown,  // already looked at, or nothing to look at yet
    kEven,     // no frame, or an even border round the window
    kTitled,   // more than an even border: a title bar
  };

  void LookAfter(std::uint32_t delay_ms);
  void LookAtFrameOnMap(::Window xwindow);
  // Looks at the frame the manager gave the window, once a show.
  Frame CheckFrame(::Window xwindow, const ManagedWindow& record, WindowOrder& order);
  // Reads the order and puts it right where it is wrong.
  void Look();
  std::vector<Placed> ShownWindowsInOrder();
  void NoteReparent(::Window xwindow, ::Window parent);
  // Whether the manager has framed one of `shown` with a title bar, which
  // each window asks not to have.
  bool TitledAgainstRequest(const std::vector<Placed>& shown);
  // Asks the manager to bring `out_of_place` (managed windows) to the front,
  // each in the order the program showed them, and the window that should
  // have the focus activated last.
  void AskManagerToRaise(const std::vector<Placed>& out_of_place);
  // Raises the program's unmanaged windows among `out_of_place` itself,
  // a limited number of times (see kRaisesPerWhile).
  void RaiseUnmanaged(const std::vector<Placed>& out_of_place);

  const Context& context_;
  Activations& activations_;
  std::map<::Window, WindowOrder> orders_;
  std::uint32_t shows_ = 0;
  Deadline look_;
  // Whether the manager was asked to put the order right, and no look has
  // seen it right since: the look that follows the manager's answer judges
  // it.
  bool asked_ = false;
  // The program's own raises of its unmanaged windows in the current while,
  // and when that while ends.
  Deadline raise_while_ends_;
  int raises_ = 0;
};

}  // namespace abc::x11::wm

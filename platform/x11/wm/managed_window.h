// What every window-manager rule knows of each of the program's windows:
// what the program asked for it, the facts the server's events have told of
// it, and the few facts one rule keeps that another reads. What a single
// rule keeps of a window is that rule's own (Placement, Focus, Stacking,
// Handover).
#pragma once

#include <X11/Xlib.h>

#include <map>

#include "platform/backend.h"

namespace abc::x11::wm {

struct ManagedWindow {
  // As the program describes the window (WindowHints).
  WindowFocus focus = WindowFocus::kAccepts;
  WindowPlacement placement = WindowPlacement::kNormal;
  WindowStacking stacking = WindowStacking::kNormal;
  Rect bounds;  // where the program puts the window

  // As the server's events tell (ManagedWindows::Observe), and as the
  // program's own map and withdraw requests leave it until they do.
  // Mapped, as the server has reported.
  bool mapped = false;
  // Known to be viewable (mapped, and so is every window around it): exposed
  // since it was last mapped, or shown without the manager, as a child of
  // the root, which is always viewable. Otherwise only the server can tell:
  // a reparenting manager may map the window before its frame.
  bool known_viewable = false;
  // The size the server last reported for the window; an empty size until
  // it has reported one.
  Size size;

  // Kept by one rule, read by others.
  // Shown without the manager (override-redirect): the program places,
  // stacks and focuses the window itself. Set by Handover, when the window
  // is made or taken from the manager.
  bool unmanaged = false;
  // Being taken from the manager: withdrawn, and not yet shown again without
  // it (kept by Handover).
  bool handing_over = false;
  // Shown by the program but held back from the manager for a moment, its
  // map request not made yet (kept by Placement, see Placement::Map).
  bool held = false;
  // The window that holds it among the root's children: a frame of the
  // manager's, or the window itself (None until known: itself). Kept by
  // Stacking, from the window's reparenting, and by Handover when it puts
  // the window back on the root itself.
  ::Window toplevel = None;

  // The program asks for the window to be shown, or hidden: either way it is
  // not shown until the server says so.
  void MarkNotShown() {
    mapped = false;
    known_viewable = false;
  }
};

class ManagedWindows {
 public:
  using Windows = std::map<::Window, ManagedWindow>;

  // The window's record, made empty if it has none yet.
  ManagedWindow& Add(::Window xwindow) { return windows_[xwindow]; }
  void Remove(::Window xwindow) { windows_.erase(xwindow); }
  ManagedWindow* Find(::Window xwindow) {
    auto it = windows_.find(xwindow);
    return it == windows_.end() ? nullptr : &it->second;
  }

  // What an event of one of the program's windows tells of it (not what the
  // root reports of its children, which tells of the same windows again).
  void Observe(const XEvent& event);
  Windows::iterator begin() { return windows_.begin(); }
  Windows::iterator end() { return windows_.end(); }

 private:
  Windows windows_;
};

}  // namespace abc::x11::wm

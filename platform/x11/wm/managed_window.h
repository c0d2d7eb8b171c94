// What every window-manager rule knows of each of the program's windows:
// what the program asked for it, and the few facts the server's events have
// told of it that more than one rule reads. What a single rule keeps of a
// window is that rule's own (Placement, Focus, Stacking, Unmanaged).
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
  // Shown without the manager (override-redirect): the program places,
  // stacks and focuses the window itself. Set by WindowHints when the
  // window is made, or by Unmanaged when it is taken from the manager.
  bool unmanaged = false;
  // Mapped, as the server has reported (kept by Placement).
  bool mapped = false;
  // Known to be viewable (mapped, and so is every window around it): exposed
  // since it was last mapped, or shown without the manager, as a child of
  // the root, which is always viewable. Otherwise only the server can tell:
  // a reparenting manager may map the window before its frame. Kept by
  // Placement.
  bool known_viewable = false;
  // The size the server last reported for the window; an empty size until
  // it has reported one (kept by Placement).
  Size size;
  // The window that holds it among the root's children: a frame of the
  // manager's, or the window itself (None until known: itself). Kept by
  // Stacking, from the window's reparenting, and by Unmanaged when it puts
  // the window back on the root itself.
  ::Window toplevel = None;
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

  Windows::iterator begin() { return windows_.begin(); }
  Windows::iterator end() { return windows_.end(); }

 private:
  Windows windows_;
};

}  // namespace abc::x11::wm

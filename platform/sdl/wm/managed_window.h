// What the window-manager rules know of each of the program's windows: what
// the program asked for it, and what the server's events have told of it
// since.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>

#include "platform/backend.h"

namespace abc::sdl::wm {

struct ManagedWindow {
  WindowFocus focus = WindowFocus::kAccepts;
  WindowPlacement placement = WindowPlacement::kNormal;
  WindowStacking stacking = WindowStacking::kNormal;
  Rect bounds;  // where the program puts the window
  // Until when, after the window was first shown, a move by the manager
  // is corrected (see Placement::CorrectPlace), and whether it was already.
  std::uint32_t place_watch_until_ms = 0;
  bool place_corrected = false;
  bool map_requested = false;  // mapped by the program, not yet shown
  std::uint32_t map_request_ms = 0;
  bool activate_when_shown = false;
  bool mapped = false;
  // Known to be viewable (mapped, and so is every window around it): exposed
  // since it was last mapped, or shown without the manager, as a child of
  // the root, which is always viewable. Otherwise only the server can tell:
  // a reparenting manager may map the window before its frame.
  bool known_viewable = false;
  // Shown without the manager (override-redirect): the program places,
  // stacks and focuses the window itself (see WindowHints::Describe).
  bool unmanaged = false;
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

}  // namespace abc::sdl::wm

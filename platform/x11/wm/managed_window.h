// What the window-manager rules know of each of the program's windows: what
// the program asked for it, and what the server's events have told of it
// since.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>

#include "platform/backend.h"

namespace abc::x11::wm {

struct ManagedWindow {
  WindowFocus focus = WindowFocus::kAccepts;
  WindowPlacement placement = WindowPlacement::kNormal;
  WindowStacking stacking = WindowStacking::kNormal;
  Rect bounds;  // where the program puts the window
  // Until when, after the window was first shown, a move by the manager
  // is corrected (see Placement::CorrectPlace), how many times the manager
  // was asked to, and when the place is to be looked at next, if at all.
  std::uint32_t place_watch_until_ms = 0;
  int place_requests = 0;
  // Whether the manager kept its own place or size for the window when
  // asked back as far as it can be.
  bool place_refused = false;
  bool place_look_pending = false;
  std::uint32_t place_look_ms = 0;
  bool map_requested = false;  // mapped by the program, not yet shown
  std::uint32_t map_request_ms = 0;
  // Mapped by the program but held back until the windows it showed before
  // have been placed and their frames looked at, at most until this time
  // (see Placement::Map).
  bool map_held = false;
  std::uint32_t map_held_until_ms = 0;
  bool activate_when_shown = false;
  // Shown by the manager with no visible part (an empty shape) until its
  // place has been seen right (see Placement::Map).
  bool hidden_in_place = false;
  bool mapped = false;
  // Known to be viewable (mapped, and so is every window around it): exposed
  // since it was last mapped, or shown without the manager, as a child of
  // the root, which is always viewable. Otherwise only the server can tell:
  // a reparenting manager may map the window before its frame.
  bool known_viewable = false;
  // Shown without the manager (override-redirect): the program places,
  // stacks and focuses the window itself (see WindowHints::Describe and
  // Stacking).
  bool unmanaged = false;
  // The size and X border the server last reported for the window (see
  // Placement::CorrectPlace); an empty size until it has reported one.
  Size size;
  int border_width = 0;
  // The window that holds it among the root's children: a frame of the
  // manager's, or the window itself (None until known: itself).
  ::Window toplevel = None;
  // When the window was last shown, in the order of the program's shows.
  std::uint32_t shown_order = 0;
  // Whether the window has been seen in front of the program's other
  // windows that stay on top since it was shown, and whether the frame the
  // manager gave it has been looked at (see Stacking).
  bool seen_in_front = false;
  bool frame_checked = false;
  // Being taken from the manager to be shown without it (see Stacking),
  // until the manager lets it go or this time has come.
  bool handing_over = false;
  std::uint32_t handover_until_ms = 0;
  // Shown by the program and not hidden by it since; how many more times
  // the window is shown again when someone else hides it (see Stacking).
  bool shown_by_program = false;
  int remaps_left = 0;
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

/*
 * Keeps the records in a map ordered by handle, beside an index from SDL's window id; adding,
 * removing and clearing change both. Handles count up from 1, so the newest window comes last.
 */
#include "platform/sdl/window_table.h"

#include <utility>

namespace abc::sdl {

WindowHandle WindowTable::Add(WindowRecord record) {
  const WindowHandle handle = next_handle_++;
  by_sdl_id_[SDL_GetWindowID(record.sdl)] = handle;
  records_.emplace(handle, std::move(record));
  return handle;
}

void WindowTable::Remove(WindowHandle window) {
  auto it = records_.find(window);
  if (it == records_.end()) return;
  // The id is asked of SDL here, so the SDL window must still exist when its record is removed.
  by_sdl_id_.erase(SDL_GetWindowID(it->second.sdl));
  if (last_focused_ == window) last_focused_ = kNoWindow;
  records_.erase(it);
}

WindowRecord* WindowTable::Find(WindowHandle window) {
  auto it = records_.find(window);
  return it == records_.end() ? nullptr : &it->second;
}

WindowHandle WindowTable::HandleOfSdlWindow(Uint32 sdl_id) const {
  auto it = by_sdl_id_.find(sdl_id);
  return it == by_sdl_id_.end() ? kNoWindow : it->second;
}

WindowHandle WindowTable::HandleOfXWindow(::Window xwindow) const {
  for (const auto& [handle, record] : records_) {
    if (record.xwindow == xwindow) return handle;
  }
  return kNoWindow;
}

// The handle counter runs on, so a handle from before matches no later window.
void WindowTable::Clear() {
  records_.clear();
  by_sdl_id_.clear();
  last_focused_ = kNoWindow;
}

SDL_Window* WindowTable::ErrorBoxOwner() {
  if (const WindowRecord* focused = Find(last_focused_); focused != nullptr && focused->shown) {
    return focused->sdl;
  }
  // With handles 1, 2 and 3 all eligible, the reverse walk picks 3.
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->second.spec.focus == WindowFocus::kAccepts && it->second.shown) {
      return it->second.sdl;
    }
  }
  return nullptr;
}

}  // namespace abc::sdl

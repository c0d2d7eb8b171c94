/*
 * Keeps the window records in a map ordered by handle. Handles count up and are not given out
 * again, so the map's order is also the order of creation, which ErrorBoxOwner relies on to find
 * the newest window.
 */
#include "platform/x11/desktop/window_table.h"

#include <utility>

namespace abc::x11 {

WindowHandle WindowTable::Add(WindowRecord record) {
  const WindowHandle handle = next_handle_++;
  records_.emplace(handle, std::move(record));
  return handle;
}

void WindowTable::Remove(WindowHandle window) {
  auto it = records_.find(window);
  if (it == records_.end()) return;
  if (last_focused_ == window) last_focused_ = kNoWindow;
  if (focused_ == window) focused_ = kNoWindow;
  records_.erase(it);
}

WindowRecord* WindowTable::Find(WindowHandle window) {
  auto it = records_.find(window);
  return it == records_.end() ? nullptr : &it->second;
}

WindowHandle WindowTable::HandleOfXWindow(::Window xwindow) const {
  for (const auto& [handle, record] : records_) {
    if (record.xwindow == xwindow) return handle;
  }
  return kNoWindow;
}

// next_handle_ is left as it is, so a handle from before Clear finds no later window.
void WindowTable::Clear() {
  records_.clear();
  last_focused_ = kNoWindow;
  focused_ = kNoWindow;
}

::Window WindowTable::ErrorBoxOwner() {
  // The last focused window is passed over while it is hidden.
  if (const WindowRecord* focused = Find(last_focused_); focused != nullptr && focused->shown) {
    return focused->xwindow;
  }
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->second.spec.focus == WindowFocus::kAccepts && it->second.shown) {
      return it->second.xwindow;
    }
  }
  return None;
}

}  // namespace abc::x11

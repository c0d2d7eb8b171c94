#include "platform/memory/memory_backend.h"

#include <algorithm>

namespace abc {

MemoryBackend::MemoryBackend(Size screen, const PixelFormat& format)
    : screen_(screen), format_(format) {}

void MemoryBackend::At(std::uint32_t at_ms, Action action, std::uint16_t key, WindowHandle window) {
  script_.emplace(at_ms, Scripted{at_ms, action, key, window});
}

MemoryBackend::Window* MemoryBackend::Get(WindowHandle window) {
  if (window <= 0 || window > static_cast<int>(windows_.size())) return nullptr;
  Window& w = windows_[static_cast<std::size_t>(window - 1)];
  return w.destroyed ? nullptr : &w;
}

const MemoryBackend::Window* MemoryBackend::Find(WindowHandle window) const {
  if (window <= 0 || window > static_cast<int>(windows_.size())) return nullptr;
  return &windows_[static_cast<std::size_t>(window - 1)];
}

std::vector<WindowHandle> MemoryBackend::Stacking() const { return stacking_; }

void MemoryBackend::SetFocus(WindowHandle window) {
  if (window == focus_) return;
  if (focus_ != kNoWindow) Push(Event{EventType::kFocusOut, focus_});
  focus_ = window;
  if (focus_ != kNoWindow) Push(Event{EventType::kFocusIn, focus_});
}

void MemoryBackend::Apply(const Scripted& s) {
  switch (s.action) {
    case Action::kKeyDown:
    case Action::kKeyUp:
      // Keys go to whichever window holds the focus; with none, they go to
      // another program.
      if (focus_ != kNoWindow) {
        Event e{s.action == Action::kKeyDown ? EventType::kKeyDown : EventType::kKeyUp, focus_};
        e.key = s.key;
        Push(e);
      }
      break;
    case Action::kFocusWindow:
      if (const Window* w = Get(s.window); w != nullptr && w->visible) {
        if (w->spec.focus == WindowFocus::kAccepts) {
          SetFocus(s.window);
          // Clicking a window raises it within its layer.
          stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), s.window), stacking_.end());
          stacking_.push_back(s.window);
          std::stable_partition(stacking_.begin(), stacking_.end(), [this](WindowHandle h) {
            return Get(h)->spec.stacking == WindowStacking::kNormal;
          });
        }
        Event e{EventType::kMouseDown, s.window};
        e.button = 1;
        Push(e);
      }
      break;
    case Action::kFocusElsewhere:
      SetFocus(kNoWindow);
      break;
    case Action::kCloseWindow:
      if (Get(s.window) != nullptr) Push(Event{EventType::kCloseRequest, s.window});
      break;
    case Action::kMouseDown: {
      Event e{EventType::kMouseDown, s.window};
      e.button = 1;
      Push(e);
      break;
    }
    case Action::kSessionEnd:
      Push(Event{EventType::kSessionEnd, kNoWindow});
      break;
    case Action::kLosePixels:
      for (Window& w : windows_) w.pixels_lost = !w.destroyed;
      break;
  }
}

bool MemoryBackend::WaitEvent(Event& event, std::int32_t timeout_ms) {
  // The wait ends at a fixed moment, even when scripted actions that bring
  // no event (a key with no window focused, lost pixels) happen on the way.
  const std::uint64_t deadline =
      timeout_ms < 0 ? UINT64_MAX : std::uint64_t{now_ms_} + static_cast<std::uint64_t>(timeout_ms);
  for (;;) {
    if (!queue_.empty()) {
      event = queue_.front();
      queue_.pop_front();
      return true;
    }
    std::uint64_t next = script_.empty() ? UINT64_MAX : script_.begin()->first;
    if (!session_end_sent_) next = std::min<std::uint64_t>(next, end_of_time_ms_);
    if (next == UINT64_MAX && timeout_ms < 0) {
      // Nothing can ever happen again: the session ends.
      next = now_ms_;
    }
    if (next > deadline) {
      now_ms_ = static_cast<std::uint32_t>(deadline);
      return false;
    }
    now_ms_ = std::max(now_ms_, static_cast<std::uint32_t>(next));
    if (!script_.empty() && script_.begin()->first <= now_ms_) {
      const Scripted s = script_.begin()->second;
      script_.erase(script_.begin());
      Apply(s);
    } else if (!session_end_sent_) {
      session_end_sent_ = true;
      Push(Event{EventType::kSessionEnd, kNoWindow});
    } else {
      return false;
    }
  }
}

WindowHandle MemoryBackend::CreateWindow(const WindowSpec& spec) {
  if (refused_window_creations.count(++window_creations_) != 0) return kNoWindow;
  Window w;
  w.handle = static_cast<WindowHandle>(windows_.size() + 1);
  w.spec = spec;
  w.bounds = spec.bounds;
  w.bounds_history.push_back(spec.bounds);
  w.pixels = Surface(spec.bounds.Width(), spec.bounds.Height(), format_);
  windows_.push_back(std::move(w));
  return windows_.back().handle;
}

void MemoryBackend::ShowWindow(WindowHandle window, Activation activation) {
  Window* w = Get(window);
  if (w == nullptr) return;
  if (w->spec.placement == WindowPlacement::kMaximized) {
    w->bounds = Rect{0, 0, screen_.width, screen_.height};
    w->bounds_history.push_back(w->bounds);
    if (w->pixels.Width() != screen_.width || w->pixels.Height() != screen_.height) {
      w->pixels = Surface(screen_.width, screen_.height, format_);
    }
  }
  w->visible = true;
  ++w->shown_count;
  // A newly shown window goes to the front of its layer: stay-on-top windows
  // are above all the others.
  stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), window), stacking_.end());
  stacking_.push_back(window);
  std::stable_partition(stacking_.begin(), stacking_.end(), [this](WindowHandle h) {
    return Get(h)->spec.stacking == WindowStacking::kNormal;
  });
  if (activation == Activation::kActivate && w->spec.focus == WindowFocus::kAccepts) SetFocus(window);
}

void MemoryBackend::HideWindows(std::span<const WindowHandle> windows) {
  std::vector<WindowHandle> hidden;
  for (WindowHandle h : windows) {
    Window* w = Get(h);
    if (w == nullptr || !w->visible) continue;
    w->visible = false;
    hidden.push_back(h);
    stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), h), stacking_.end());
    if (focus_ == h) SetFocus(kNoWindow);
  }
  hide_calls_.push_back(hidden);
}

void MemoryBackend::DestroyWindow(WindowHandle window) {
  Window* w = Get(window);
  if (w == nullptr) return;
  if (w->visible) {
    const WindowHandle one[] = {window};
    HideWindows(one);
  }
  w->destroyed = true;
  w->pixels = Surface();
  destroy_order_.push_back(window);
}

void MemoryBackend::SetWindowBounds(WindowHandle window, const Rect& bounds) {
  Window* w = Get(window);
  if (w == nullptr) return;
  const bool resized = bounds.Width() != w->bounds.Width() || bounds.Height() != w->bounds.Height();
  w->bounds = bounds;
  w->bounds_history.push_back(bounds);
  if (resized) w->pixels = Surface(bounds.Width(), bounds.Height(), format_);
}

void MemoryBackend::ActivateWindow(WindowHandle window) {
  Window* w = Get(window);
  if (w == nullptr || !w->visible || w->spec.focus != WindowFocus::kAccepts) return;
  SetFocus(window);
}

SurfaceView MemoryBackend::WindowPixels(WindowHandle window) {
  Window* w = Get(window);
  if (w == nullptr || w->pixels_lost) return SurfaceView{};
  return w->pixels.View();
}

void MemoryBackend::FlushWindow(WindowHandle window, std::span<const Rect>) {
  Window* w = Get(window);
  if (w == nullptr || w->pixels_lost) return;
  ++flush_count;
  if (on_flush) on_flush(window, w->pixels.View());
}

bool MemoryBackend::WindowPixelsLost(WindowHandle window) {
  const Window* w = Get(window);
  return w != nullptr && w->pixels_lost;
}

bool MemoryBackend::RestoreWindowPixels(WindowHandle window) {
  Window* w = Get(window);
  if (w == nullptr || restore_fails) return false;
  w->pixels_lost = false;
  return true;
}

bool MemoryBackend::DrawDeviceStepFails(DrawDeviceStep step, WindowHandle) {
  return failing_steps.count(step) != 0;
}

void MemoryBackend::ShowErrorBox(std::string_view caption, std::string_view message) {
  error_boxes_.push_back(ErrorBox{std::string(caption), std::string(message)});
}

}  // namespace abc

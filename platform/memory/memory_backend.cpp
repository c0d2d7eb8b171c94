/*
 * Plays a window system in memory, driven by a script and a clock of its own. WaitForEvent moves
 * the clock to the next scripted action, Apply carries it out and queues the events it causes, and
 * NextEvent hands them over one at a time. A drawn window has two surfaces: `pixels`, which the
 * program paints, and `shown`, what the screen would hold; FlushWindow copies the uncovered parts
 * from the first to the second. The visible windows stand in `stacking_` from bottom to top,
 * normal ones before stay-on-top ones, and showing, hiding, raising, moving and resizing all work
 * from that order.
 */
#include "platform/memory/memory_backend.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/region.h"

namespace abc {

namespace {

// At most this many windows above another are cut out of a flush; the
// program never stacks more.
constexpr std::size_t kMaxCovers = 16;
// A cover can split one piece of a row in two, so each adds at most one: 16 covers leave at most
// 17 pieces, well within these 33.
constexpr std::size_t kMaxPieces = 2 * kMaxCovers + 1;

// In the window's own coordinates, with its top-left corner at (0, 0); `bounds` is in screen
// coordinates.
Rect ClientArea(const MemoryBackend::Window& w) {
  return Rect{0, 0, w.bounds.Width(), w.bounds.Height()};
}

}  // namespace

MemoryBackend::MemoryBackend(Size screen, const PixelFormat& format)
    : layout_{screen, {}}, format_(format) {}

void MemoryBackend::At(std::uint32_t at_ms, Action action, std::uint16_t key, WindowHandle window) {
  script_.emplace(at_ms, Scripted{at_ms, action, key, window, Rect{}});
}

void MemoryBackend::ExposeAt(std::uint32_t at_ms, WindowHandle window, const Rect& area) {
  script_.emplace(at_ms, Scripted{at_ms, Action::kExpose, 0, window, area});
}

void MemoryBackend::ResizeAt(std::uint32_t at_ms, WindowHandle window, Size size) {
  // The size travels as the area: 640 x 480 becomes (0, 0, 640, 480), and Apply reads the width
  // and height back.
  script_.emplace(at_ms, Scripted{at_ms, Action::kResizeWindow, 0, window,
                                  Rect::FromSize(0, 0, size.width, size.height)});
}

void MemoryBackend::ChangeDisplayAt(std::uint32_t at_ms, DisplayLayout layout) {
  script_.emplace(at_ms,
                  Scripted{at_ms, Action::kChangeDisplay, 0, kNoWindow, Rect{}, std::move(layout)});
}

// Managers maximise a window on the monitor it is on: here, the one that
// holds its top-left corner, or the primary one when none does.
Rect MemoryBackend::MonitorOf(const Rect& bounds) const {
  // Right and bottom edges are exclusive: with monitors at 0..1920 and 1920..3840, a window whose
  // left is 1920 is on the second. Where monitors overlap, the first listed wins.
  for (const Monitor& monitor : layout_.monitors) {
    const Rect& m = monitor.area;
    if (bounds.left >= m.left && bounds.left < m.right && bounds.top >= m.top &&
        bounds.top < m.bottom) {
      return m;
    }
  }
  return PrimaryMonitorOf(layout_);
}

// Replaces both surfaces, so earlier contents are gone. `w.bounds` must already have the new size,
// as the fill takes its area from there. `pixels_lost` is left as it was: a window marked lost
// stays so until RestoreWindowPixels.
void MemoryBackend::MakePixels(Window& w, Size size) {
  if (w.spec.contents == WindowContents::kBackgroundOnly) return;
  w.pixels = Surface(size.width, size.height, format_);
  w.shown = Surface(size.width, size.height, format_);
  FillRect(w.shown.View(), ClientArea(w), PackColorRef(format_, w.spec.background_bgr));
}

// Calls visit(y, left, right) for each run of `area`, in window coordinates, that no window higher
// in the stacking covers. A window that is not in the stacking counts as uncovered.
template <class Visit>
void MemoryBackend::ForEachUncovered(const Window& w, const Rect& area, Visit visit) const {
  const Rect clipped = area.Intersect(ClientArea(w));
  if (clipped.Empty()) return;
  std::array<Rect, kMaxCovers> covers;
  std::size_t cover_count = 0;
  const auto self = std::find(stacking_.begin(), stacking_.end(), w.handle);
  if (self != stacking_.end()) {
    for (auto it = self + 1; it != stacking_.end() && cover_count < covers.size(); ++it) {
      const Window* above = Find(*it);
      // Brought into this window's coordinates and cut to the area; a window that misses the area
      // takes up none of the places in `covers`.
      const Rect c = above->bounds.Moved(-w.bounds.left, -w.bounds.top).Intersect(clipped);
      if (!c.Empty()) covers[cover_count++] = c;
    }
  }
  // Each row starts as one piece, and every cover that crosses it cuts the pieces left so far. A
  // row 0..100 under covers 30..50 and 40..60 becomes 0..30 and 50..100, then 0..30 and 60..100,
  // so overlapping covers do no harm.
  for (int y = clipped.top; y < clipped.bottom; ++y) {
    std::array<Span, kMaxPieces> pieces;
    std::size_t count = 0;
    pieces[count++] = Span{clipped.left, clipped.right};
    for (std::size_t c = 0; c < cover_count; ++c) {
      const Rect& hole = covers[c];
      if (y < hole.top || y >= hole.bottom) continue;
      std::array<Span, kMaxPieces> kept;
      std::size_t kept_count = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const Span& p = pieces[i];
        if (hole.right <= p.left || p.right <= hole.left) {
          kept[kept_count++] = p;
          continue;
        }
        if (p.left < hole.left) kept[kept_count++] = Span{p.left, hole.left};
        if (hole.right < p.right) kept[kept_count++] = Span{hole.right, p.right};
      }
      pieces = kept;
      count = kept_count;
    }
    for (std::size_t i = 0; i < count; ++i) visit(y, pieces[i].left, pieces[i].right);
  }
}

// Shows the background in `area`, given in window coordinates, and queues an event asking the
// program to paint it again. `pixels` is not touched, so a flush alone can bring the contents
// back. An area outside the window queues nothing.
void MemoryBackend::Expose(Window& w, const Rect& area) {
  const Rect clipped = area.Intersect(ClientArea(w));
  if (clipped.Empty() || w.spec.contents == WindowContents::kBackgroundOnly) return;
  FillRect(w.shown.View(), clipped, PackColorRef(format_, w.spec.background_bgr));
  Event e{EventType::kExpose, w.handle};
  e.area = clipped;
  Push(e);
}

void MemoryBackend::ExposeBelow(const Rect& screen_area, const std::vector<WindowHandle>& below) {
  for (WindowHandle h : below) {
    Window* w = Get(h);
    if (w == nullptr || !w->visible) continue;
    // From screen to window coordinates: an uncovered 100..200 over a window at 150..400 overlaps
    // in 150..200, which is 0..50 inside that window.
    Expose(*w, screen_area.Intersect(w->bounds).Moved(-w->bounds.left, -w->bounds.top));
  }
}

std::uint32_t MemoryBackend::ShownPixel(WindowHandle window, int x, int y) const {
  const Window* w = Find(window);
  if (w == nullptr) return 0;
  // Such a window has no surfaces, as MakePixels skips it, so its colour comes from the spec.
  if (w->spec.contents == WindowContents::kBackgroundOnly) {
    return PackColorRef(format_, w->spec.background_bgr);
  }
  return ReadPixel(w->shown.View(), x, y);
}

std::uint32_t MemoryBackend::ScreenPixel(int x, int y) const {
  // From the topmost window down: the first one that holds the point hides all those below it.
  for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
    const Window* w = Find(*it);
    if (x >= w->bounds.left && x < w->bounds.right && y >= w->bounds.top && y < w->bounds.bottom) {
      return ShownPixel(w->handle, x - w->bounds.left, y - w->bounds.top);
    }
  }
  return PackColorRef(format_, kRootBgr);
}

// A handle is the index plus one: handle 3 is windows_[2]. A destroyed window gives null here,
// while Find still returns its record.
MemoryBackend::Window* MemoryBackend::Get(WindowHandle window) {
  if (window <= 0 || window > static_cast<int>(windows_.size())) return nullptr;
  Window& w = windows_[static_cast<std::size_t>(window - 1)];
  return w.destroyed ? nullptr : &w;
}

const MemoryBackend::Window* MemoryBackend::Find(WindowHandle window) const {
  if (window <= 0 || window > static_cast<int>(windows_.size())) return nullptr;
  return &windows_[static_cast<std::size_t>(window - 1)];
}

std::vector<WindowHandle> MemoryBackend::Stacking() const {
  return stacking_;
}

// The focus-out event is queued before the focus-in one. Moving to kNoWindow gives only the
// focus-out, as when another program takes the focus.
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
      if (Window* w = Get(s.window); w != nullptr && w->visible) {
        if (w->spec.focus == WindowFocus::kAccepts) {
          SetFocus(s.window);
          // Clicking a window raises it within its layer; what the windows
          // it rose above covered of it shows again.
          const auto self = std::find(stacking_.begin(), stacking_.end(), s.window);
          // Copied before the reordering, which invalidates iterators. With A, B and stay-on-top T
          // from bottom to top, a click on A gives B, A, T: A had B and T above it and still has
          // T, so only its overlap with B is exposed.
          const std::vector<WindowHandle> above_before(self + 1, stacking_.end());
          stacking_.erase(self);
          stacking_.push_back(s.window);
          std::stable_partition(stacking_.begin(), stacking_.end(), [this](WindowHandle h) {
            return Get(h)->spec.stacking == WindowStacking::kNormal;
          });
          const auto now = std::find(stacking_.begin(), stacking_.end(), s.window);
          for (WindowHandle h : above_before) {
            if (std::find(now + 1, stacking_.end(), h) != stacking_.end()) continue;
            const Rect overlap = Get(h)->bounds.Intersect(w->bounds);
            Expose(*w, overlap.Moved(-w->bounds.left, -w->bounds.top));
          }
        }
        // Sent after any focus events, and also to a window that does not accept the focus.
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
    // Unlike kFocusWindow, this changes neither the focus nor the stacking.
    case Action::kMouseDown: {
      Event e{EventType::kMouseDown, s.window};
      e.button = 1;
      Push(e);
      break;
    }
    case Action::kSessionEnd:
      Push(Event{EventType::kSessionEnd, kNoWindow});
      break;
    case Action::kSceneReset:
      Push(Event{EventType::kSceneReset, kNoWindow});
      break;
    case Action::kLosePixels:
      for (Window& w : windows_) {
        if (w.destroyed || w.spec.contents == WindowContents::kBackgroundOnly) continue;
        // No event announces the loss. Until RestoreWindowPixels, WindowPixels gives an empty view
        // and FlushWindow does nothing.
        w.pixels_lost = true;
        const std::uint32_t garbage = PackColorRef(format_, kGarbageBgr);
        FillRect(w.pixels.View(), ClientArea(w), garbage);
        FillRect(w.shown.View(), ClientArea(w), garbage);
      }
      break;
    case Action::kExpose:
      if (Window* w = Get(s.window); w != nullptr && w->visible) Expose(*w, s.area);
      break;
    case Action::kResizeWindow:
      if (Window* w = Get(s.window)) {
        const Size size{s.area.Width(), s.area.Height()};
        const Rect before = w->bounds;
        // The new bounds come first, because ExposeBelow, MakePixels and ClientArea below rely on
        // them or on the old ones kept in `before`.
        w->bounds = Rect::FromSize(before.left, before.top, size.width, size.height);
        w->bounds_history.push_back(w->bounds);
        if (w->visible) {
          const auto self = std::find(stacking_.begin(), stacking_.end(), w->handle);
          ExposeBelow(before, std::vector<WindowHandle>(stacking_.begin(), self));
        }
        MakePixels(*w, size);
        // The program has to ask for its pixels back before it can draw at the new size.
        if (w->spec.contents == WindowContents::kDrawn) w->pixels_lost = true;
        // Queued ahead of the expose event, so the program learns the new size before it is asked
        // to paint.
        Event resized{EventType::kResized, w->handle};
        resized.size = size;
        Push(resized);
        if (w->visible) Expose(*w, ClientArea(*w));
      }
      break;
    case Action::kChangeDisplay:
      // No window is moved here; the program gets the event and adapts its windows itself.
      layout_ = s.display;
      Push(Event{EventType::kDisplayChanged, kNoWindow});
      break;
  }
}

bool MemoryBackend::WaitForEvent(std::int32_t timeout_ms) {
  // The wait ends at a fixed moment, even when scripted actions that bring
  // no event (a key with no window focused, lost pixels) happen on the way.
  const std::uint64_t deadline =
      timeout_ms < 0 ? UINT64_MAX : std::uint64_t{now_ms_} + static_cast<std::uint64_t>(timeout_ms);
  for (;;) {
    if (!queue_.empty()) return true;
    // Held in 64 bits, so that UINT64_MAX can mean "nothing planned" beyond every 32-bit time.
    std::uint64_t next = script_.empty() ? UINT64_MAX : script_.begin()->first;
    if (!session_end_sent_) next = std::min<std::uint64_t>(next, end_of_time_ms_);
    if (next == UINT64_MAX && timeout_ms < 0) {
      // Nothing can ever happen again: the session ends.
      next = now_ms_;
    }
    // From 100 with a timeout of 50, an action at 120 that brings no event moves the clock to 120;
    // with nothing more before 150, the clock then stops at 150 and the wait fails.
    if (next > deadline) {
      now_ms_ = static_cast<std::uint32_t>(deadline);
      return false;
    }
    // An action scripted for a moment already past must not turn the clock back.
    now_ms_ = std::max(now_ms_, static_cast<std::uint32_t>(next));
    // One action a turn: if it queues an event, the wait ends there and later actions stay in the
    // script. An action due at the same moment as the session's end goes first.
    if (!script_.empty() && script_.begin()->first <= now_ms_) {
      const Scripted s = script_.begin()->second;
      script_.erase(script_.begin());
      Apply(s);
    } else if (!session_end_sent_) {
      session_end_sent_ = true;
      Push(Event{EventType::kSessionEnd, kNoWindow});
    } else {
      // Reached by a wait without limit once the script is empty and the session end has been
      // sent.
      return false;
    }
  }
}

// Events already queued are handed out before further scripted actions are applied.
bool MemoryBackend::NextEvent(Event& event) {
  // What is due at this very moment happens first, without moving the clock.
  if (!WaitForEvent(0)) return false;
  event = queue_.front();
  queue_.pop_front();
  return true;
}

WindowHandle MemoryBackend::CreateWindow(const WindowSpec& spec) {
  // Refused calls are counted too, but take no handle, so handles keep matching positions in
  // `windows_`. A new window enters the stacking only when it is shown.
  if (refused_window_creations.count(++window_creations_) != 0) return kNoWindow;
  Window w;
  w.handle = static_cast<WindowHandle>(windows_.size() + 1);
  w.spec = spec;
  w.bounds = spec.bounds;
  w.bounds_history.push_back(spec.bounds);
  MakePixels(w, Size{spec.bounds.Width(), spec.bounds.Height()});
  windows_.push_back(std::move(w));
  return windows_.back().handle;
}

void MemoryBackend::ShowWindow(WindowHandle window, Activation activation) {
  Window* w = Get(window);
  if (w == nullptr) return;
  if (w->spec.placement == WindowPlacement::kMaximized) {
    w->bounds = MonitorOf(w->bounds);
    w->bounds_history.push_back(w->bounds);
    const Size size{w->bounds.Width(), w->bounds.Height()};
    // At an unchanged size the drawn contents are kept. A drawn window that was hidden has an
    // empty surface, so it gets new ones here, yet still counts as lost.
    if (w->pixels.Width() != size.width || w->pixels.Height() != size.height) MakePixels(*w, size);
  }
  if (!w->visible) {
    // The screen paints a newly mapped window with its background first.
    FillRect(w->shown.View(), ClientArea(*w), PackColorRef(format_, w->spec.background_bgr));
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
  // The window is already visible and in its place when it takes the focus, and `on_show` comes
  // last and finds all of this done. No expose event is queued: the program has to flush its
  // contents itself.
  if (activation == Activation::kActivate && w->spec.focus == WindowFocus::kAccepts)
    SetFocus(window);
  if (on_show) on_show(window);
}

void MemoryBackend::HideWindows(std::span<const WindowHandle> windows) {
  std::vector<WindowHandle> hidden;
  for (WindowHandle h : windows) {
    Window* w = Get(h);
    if (w == nullptr || !w->visible) continue;
    w->visible = false;
    hidden.push_back(h);
    const auto self = std::find(stacking_.begin(), stacking_.end(), h);
    // Copied before the erase, which would invalidate the iterators. Windows hidden in the same
    // call are skipped by ExposeBelow once they are no longer visible.
    const std::vector<WindowHandle> below(stacking_.begin(), self);
    stacking_.erase(self);
    ExposeBelow(w->bounds, below);
    // No other window inherits the focus.
    if (focus_ == h) SetFocus(kNoWindow);
    // As on the desktop, a hidden window's pixels go back to the window
    // system: whoever draws into it next gives them back first.
    if (w->spec.contents == WindowContents::kDrawn) {
      w->pixels = Surface();
      w->pixels_lost = true;
    }
  }
  // Each call is recorded, even one that hid nothing; windows that were already hidden are left
  // out of its list.
  hide_calls_.push_back(hidden);
}

void MemoryBackend::DestroyWindow(WindowHandle window) {
  Window* w = Get(window);
  if (w == nullptr) return;
  // Hidden while Get still finds it: marked as destroyed first, it would be skipped by HideWindows
  // and stay in `stacking_`, whose sorting uses the result of Get without a check. The focus is
  // given up on the same path.
  if (w->visible) {
    const WindowHandle one[] = {window};
    HideWindows(one);
  }
  w->destroyed = true;
  w->pixels = Surface();
  w->shown = Surface();
  destroy_order_.push_back(window);
}

void MemoryBackend::SetWindowBounds(WindowHandle window, const Rect& bounds) {
  Window* w = Get(window);
  if (w == nullptr) return;
  const bool resized = bounds.Width() != w->bounds.Width() || bounds.Height() != w->bounds.Height();
  const Rect before = w->bounds;
  w->bounds = bounds;
  w->bounds_history.push_back(bounds);
  if (w->visible && before != bounds) {
    // What the window left uncovered shows again below it; the window keeps
    // its contents where it went, or, made anew at another size, shows its
    // background until it is painted.
    const auto self = std::find(stacking_.begin(), stacking_.end(), window);
    ExposeBelow(before, std::vector<WindowHandle>(stacking_.begin(), self));
  }
  // A move alone keeps the surfaces and queues nothing for this window. A resize makes them anew
  // and asks for painting, but queues no kResized event, unlike the scripted resize.
  if (resized) {
    MakePixels(*w, Size{bounds.Width(), bounds.Height()});
    if (w->visible) Expose(*w, ClientArea(*w));
  }
}

// Gives the focus without raising the window, unlike a scripted click.
void MemoryBackend::ActivateWindow(WindowHandle window) {
  Window* w = Get(window);
  if (w == nullptr || !w->visible || w->spec.focus != WindowFocus::kAccepts) return;
  SetFocus(window);
}

SurfaceView MemoryBackend::WindowPixels(WindowHandle window) {
  Window* w = Get(window);
  if (w == nullptr || w->pixels_lost || w->spec.contents == WindowContents::kBackgroundOnly) {
    return SurfaceView{};
  }
  return w->pixels.View();
}

void MemoryBackend::FlushWindow(WindowHandle window, std::span<const Rect> rects) {
  Window* w = Get(window);
  if (w == nullptr || w->pixels_lost || w->spec.contents == WindowContents::kBackgroundOnly) return;
  ++flush_count;
  ++w->flush_calls;
  const SurfaceView from = w->pixels.View();
  const SurfaceView to = w->shown.View();
  const int bpp = format_.bytes_per_pixel;
  for (const Rect& rect : rects) {
    const Rect r = rect.Intersect(ClientArea(*w));
    if (r.Empty()) continue;
    ++w->flushed_rects;
    // Counts what was sent, whether or not it can be seen: 10 x 4 pixels of 4 bytes add 160, for a
    // hidden window too, and overlapping rectangles count twice.
    w->flushed_bytes += std::int64_t{r.Width()} * r.Height() * bpp;
    // An unmapped window shows nothing; a covered part of a mapped one
    // keeps nothing of what is sent to it.
    if (!w->visible || !keep_screen) continue;
    ForEachUncovered(*w, r, [&](int y, int left, int right) {
      // Columns are turned into byte offsets; both surfaces share one format and size, so the same
      // offset serves both.
      std::copy_n(from.Row(y) + left * bpp, (right - left) * bpp, to.Row(y) + left * bpp);
    });
  }
  // Receives the whole painted surface, including parts that are covered or were not in `rects`.
  if (on_flush) on_flush(window, w->pixels.View());
}

bool MemoryBackend::WindowPixelsLost(WindowHandle window) {
  const Window* w = Get(window);
  return w != nullptr && w->pixels_lost;
}

bool MemoryBackend::RestoreWindowPixels(WindowHandle window) {
  Window* w = Get(window);
  if (w == nullptr || restore_fails) return false;
  // Pixels that were not lost are left as they are, and the call still succeeds. `shown` is not
  // touched, so the screen changes only with the next flush.
  if (w->pixels_lost) {
    // Given back as new memory, painted with the background.
    w->pixels_lost = false;
    // Hiding leaves an empty surface, which has to be made again; after a plain loss at the same
    // size the old one is reused.
    if (w->pixels.Width() != w->bounds.Width() || w->pixels.Height() != w->bounds.Height()) {
      w->pixels = Surface(w->bounds.Width(), w->bounds.Height(), format_);
    }
    FillRect(w->pixels.View(), ClientArea(*w), PackColorRef(format_, w->spec.background_bgr));
  }
  return true;
}

bool MemoryBackend::DrawDeviceStepFails(DrawDeviceStep step, WindowHandle) {
  // The window plays no part: a step in the set fails for all of them.
  return failing_steps.count(step) != 0;
}

void MemoryBackend::ShowErrorBox(std::string_view caption, std::string_view message) {
  // Only recorded, so the caller goes on at once without waiting for an answer.
  error_boxes_.push_back(ErrorBox{std::string(caption), std::string(message)});
}

}  // namespace abc

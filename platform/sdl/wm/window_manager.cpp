#include "platform/sdl/wm/window_manager.h"

#include <algorithm>

namespace abc::sdl::wm {

WindowManagerLink::WindowManagerLink(Display* display, const MonotonicClock& clock)
    : clock_(clock),
      atoms_(display),
      manager_(display, atoms_),
      time_(display, atoms_),
      context_{display, DefaultRootWindow(display), atoms_, clock, manager_, windows_, time_},
      hints_(display, atoms_, manager_, windows_),
      focus_(context_),
      placement_(context_, focus_) {}

void WindowManagerLink::Describe(::Window xwindow, const WindowSpec& spec, ::Window owner) {
  manager_.SelectRootEvents();
  hints_.Describe(xwindow, spec, owner);
}

void WindowManagerLink::Place(::Window xwindow, const WindowSpec& spec) {
  hints_.Place(xwindow, spec);
}

void WindowManagerLink::Forget(::Window xwindow) {
  windows_.Remove(xwindow);
  focus_.Forget(xwindow);
}

void WindowManagerLink::Map(::Window xwindow, Activation activation) {
  ManagedWindow* window = windows_.Find(xwindow);
  if (window == nullptr) return;
  focus_.BeforeMap(xwindow, *window, activation);
  placement_.Map(xwindow, *window);
}

void WindowManagerLink::Withdrawn(::Window xwindow) {
  placement_.Withdrawn(xwindow);
  focus_.Withdrawn(xwindow);
}

void WindowManagerLink::Activate(::Window xwindow) {
  focus_.Activate(xwindow);
}

void WindowManagerLink::Observe(const XEvent& event) {
  // The manager first, so that the rules ask the right one; the time next,
  // so that a request made for this event carries at least its time; then
  // what the event says of the windows' places, before what it says of the
  // focus, which asks whether they are shown.
  manager_.Observe(event);
  time_.Observe(event);
  placement_.Observe(event);
  focus_.Observe(event);
}

std::int32_t WindowManagerLink::Tick() {
  const std::uint32_t now_ms = clock_.NowMs32();
  const std::int32_t map_ms = placement_.Tick(now_ms);
  const std::int32_t focus_ms = focus_.Tick(now_ms);
  if (map_ms < 0) return focus_ms;
  if (focus_ms < 0) return map_ms;
  return std::min(map_ms, focus_ms);
}

}  // namespace abc::sdl::wm

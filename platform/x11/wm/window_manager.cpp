#include "platform/x11/wm/window_manager.h"

#include <algorithm>

#include "platform/x11/wm/property_list.h"

namespace abc::x11::wm {

bool ReportsRootChild(const XEvent& event, ::Window root) {
  switch (event.type) {
    case CreateNotify:
    case DestroyNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
    case ConfigureNotify:
    case GravityNotify:
    case CirculateNotify:
      // Each of these names the window it reports on, and the one it is
      // about, in the same places.
      return event.xany.window == root && event.xmap.window != root;
    default:
      return false;
  }
}

WindowManagerLink::WindowManagerLink(Display* display, const MonotonicClock& clock)
    : clock_(clock),
      atoms_(display),
      manager_(display, atoms_),
      time_(display, atoms_),
      context_{display, DefaultRootWindow(display), atoms_, clock, manager_, windows_, time_},
      hints_(display, atoms_, manager_, windows_),
      focus_(context_),
      placement_(context_),
      stacking_(context_, focus_, placement_) {}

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
  stacking_.Shown(*window);
  placement_.Map(xwindow, *window);
}

void WindowManagerLink::Withdrawn(::Window xwindow) {
  placement_.Withdrawn(xwindow);
  if (ManagedWindow* window = windows_.Find(xwindow)) stacking_.Withdrawn(*window);
  focus_.Withdrawn(xwindow);
}

void WindowManagerLink::Activate(::Window xwindow) {
  focus_.Activate(xwindow);
}

void WindowManagerLink::Observe(const XEvent& event) {
  // The manager first, so that the rules ask the right one; the time next,
  // so that a request made for this event carries at least its time; then
  // what the event says of the windows' places, before what it says of the
  // focus, which asks whether they are shown. What the root reports of its
  // children concerns the stacking only: the other rules hear of the
  // program's windows from the windows themselves.
  manager_.Observe(event);
  time_.Observe(event);
  if (AnswerPing(event)) return;
  stacking_.Observe(event);
  if (ReportsRootChild(event, context_.root)) return;
  placement_.Observe(event);
  focus_.Observe(event);
}

bool WindowManagerLink::AnswerPing(const XEvent& event) {
  // The manager asks whether the program still runs (EWMH _NET_WM_PING): the
  // message goes back to the root, unchanged but for its window, at once,
  // from the loop that would be stuck if the program were.
  if (event.type != ClientMessage || event.xclient.format != kPropertyFormat32 ||
      event.xclient.message_type != atoms_[AtomName::kWmProtocols] ||
      static_cast<Atom>(event.xclient.data.l[0]) != atoms_[AtomName::kNetWmPing] ||
      event.xclient.window == context_.root) {
    return false;
  }
  XEvent reply = event;
  reply.xclient.window = context_.root;
  XSendEvent(context_.display, context_.root, False, SubstructureNotifyMask | SubstructureRedirectMask,
             &reply);
  return true;
}

std::int32_t WindowManagerLink::Tick() {
  const std::uint32_t now_ms = clock_.NowMs32();
  std::int32_t next_ms = -1;
  for (const std::int32_t ms :
       {placement_.Tick(now_ms), stacking_.Tick(now_ms), focus_.Tick(now_ms)}) {
    if (ms >= 0 && (next_ms < 0 || ms < next_ms)) next_ms = ms;
  }
  return next_ms;
}

}  // namespace abc::x11::wm

#include "platform/x11/wm/window_manager.h"

#include "platform/x11/wm/deadline.h"
#include "platform/x11/wm/xlib_server.h"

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

WindowManagerLink::WindowManagerLink(Display* display, const MonotonicClock& clock,
                                     long heard_root_events)
    : WindowManagerLink(std::make_unique<XlibServer>(display), std::make_unique<MonotonicMs>(clock),
                        nullptr, nullptr, Atoms(display), heard_root_events) {}

WindowManagerLink::WindowManagerLink(Server& server, const Clock& clock, const Atoms& atoms)
    : WindowManagerLink(nullptr, nullptr, &server, &clock, atoms, NoEventMask) {}

WindowManagerLink::WindowManagerLink(std::unique_ptr<Server> own_server,
                                     std::unique_ptr<Clock> own_clock, Server* server,
                                     const Clock* clock, const Atoms& atoms, long heard_root_events)
    : own_server_(std::move(own_server)),
      own_clock_(std::move(own_clock)),
      server_(server != nullptr ? *server : *own_server_),
      clock_(clock != nullptr ? *clock : *own_clock_),
      atoms_(atoms),
      manager_(server_, atoms_, heard_root_events),
      time_(server_, atoms_),
      context_{server_, server_.Root(), atoms_, clock_, manager_, windows_, time_},
      hints_(server_, atoms_, manager_, windows_),
      focus_(context_),
      placement_(context_, unmanaged_, stacking_),
      unmanaged_(context_, focus_, placement_),
      stacking_(context_, focus_, unmanaged_) {}

void WindowManagerLink::Describe(::Window xwindow, const WindowSpec& spec, ::Window owner) {
  hints_.Describe(xwindow, spec, owner);
}

void WindowManagerLink::Place(::Window xwindow, const WindowSpec& spec) {
  hints_.Place(xwindow, spec);
}

void WindowManagerLink::Forget(::Window xwindow) {
  windows_.Remove(xwindow);
  placement_.Forget(xwindow);
  unmanaged_.Forget(xwindow);
  stacking_.Forget(xwindow);
  focus_.Forget(xwindow);
}

void WindowManagerLink::Map(::Window xwindow, Activation activation) {
  ManagedWindow* window = windows_.Find(xwindow);
  if (window == nullptr) return;
  focus_.BeforeMap(xwindow, *window, activation);
  stacking_.Shown(xwindow);
  unmanaged_.Shown(xwindow);
  placement_.Map(xwindow, *window);
}

void WindowManagerLink::Withdrawn(::Window xwindow) {
  placement_.Withdrawn(xwindow);
  if (windows_.Find(xwindow) != nullptr) {
    unmanaged_.Withdrawn(xwindow);
    stacking_.Withdrawn(xwindow);
  }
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
  // children concerns the stacking, and the windows being taken from the
  // manager, only (after Stacking has noted where a reparented window now
  // is): the other rules hear of the program's windows from the windows
  // themselves.
  manager_.Observe(event);
  time_.Observe(event);
  if (AnswerPing(event)) return;
  stacking_.Observe(event);
  unmanaged_.Observe(event);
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
  server_.SendToRoot(reply);
  return true;
}

std::int32_t WindowManagerLink::Tick() {
  const std::uint32_t now_ms = clock_.NowMs32();
  // Stacking first: what its look learns of the manager's frames lets the
  // windows Placement holds back go on in the same turn.
  stacking_.Tick(now_ms);
  placement_.Tick(now_ms);
  unmanaged_.Tick(now_ms);
  focus_.Tick(now_ms);
  // The work just done may have set new deadlines.
  NextWake wake(clock_.NowMs32());
  placement_.Wake(wake);
  unmanaged_.Wake(wake);
  stacking_.Wake(wake);
  focus_.Wake(wake);
  return wake.Ms();
}

}  // namespace abc::x11::wm

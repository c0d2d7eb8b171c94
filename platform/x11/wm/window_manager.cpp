#include "platform/x11/wm/window_manager.h"

#include "platform/x11/wm/focus.h"
#include "platform/x11/wm/handover.h"
#include "platform/x11/wm/ping_reply.h"
#include "platform/x11/wm/placement.h"
#include "platform/x11/wm/stacking.h"
#include "platform/x11/wm/xlib_server.h"

namespace abc::x11::wm {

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
      hints_(server_, atoms_, manager_, windows_) {
  // The rules, one entry each, in the order every step runs them. A rule is
  // handed the questions it asks of the rules before it.
  // - The manager's pings, answered before anything else is done.
  Add<PingReply>(context_);
  // - The focus, which asks no other rule: before a window is mapped it
  //   tells the manager whether the window is to be given the focus.
  Focus& focus = Add<Focus>(context_);
  focus_ = &focus;
  // - The stacking order, which brings windows to the front through the
  //   focus's activations. Its look learns what the manager frames windows
  //   with and whether it keeps the order, which the next two act on in the
  //   same turn; it notes where a reparented window now is, which the next
  //   one reads as it hears of the same event.
  Stacking& stacking = Add<Stacking>(context_, focus);
  // - Windows taken from the manager, on what was learned: before a window
  //   held back is mapped, so that it is never given to a manager learned
  //   to be one it must not have.
  Add<Handover>(context_, static_cast<RuleShows&>(*this));
  // - Places, last: a window held back until the frames of the windows
  //   before it are known goes on in the turn that learns them.
  placement_ = &Add<Placement>(context_, stacking);
}

void WindowManagerLink::Describe(::Window xwindow, const WindowSpec& spec, ::Window owner) {
  hints_.Describe(xwindow, spec, owner);
  ManagedWindow* window = windows_.Find(xwindow);
  for (const auto& rule : rules_) rule->Made(xwindow, *window);
}

void WindowManagerLink::Place(::Window xwindow, const WindowSpec& spec) {
  hints_.Place(xwindow, spec);
  if (const ManagedWindow* window = windows_.Find(xwindow)) placement_->MoveTo(xwindow, *window);
}

void WindowManagerLink::Forget(::Window xwindow) {
  windows_.Remove(xwindow);
  for (const auto& rule : rules_) rule->Forget(xwindow);
}

void WindowManagerLink::Map(::Window xwindow, Activation activation) {
  Show(xwindow, By::kProgram, activation);
}

void WindowManagerLink::ShowAgain(::Window xwindow) {
  Show(xwindow, By::kRules, Activation::kNoActivate);
}

void WindowManagerLink::Show(::Window xwindow, By by, Activation activation) {
  ManagedWindow* window = windows_.Find(xwindow);
  if (window == nullptr) return;
  window->MarkNotShown();
  for (const auto& rule : rules_) rule->Shown(xwindow, *window, by, activation);
}

void WindowManagerLink::Withdrawn(::Window xwindow) {
  ManagedWindow* window = windows_.Find(xwindow);
  if (window == nullptr) return;
  window->MarkNotShown();
  for (const auto& rule : rules_) rule->Withdrawn(xwindow, *window, By::kProgram);
}

void WindowManagerLink::WithdrawFromManager(::Window xwindow) {
  ManagedWindow* window = windows_.Find(xwindow);
  if (window == nullptr) return;
  window->MarkNotShown();
  for (const auto& rule : rules_) rule->Withdrawn(xwindow, *window, By::kRules);
}

void WindowManagerLink::Activate(::Window xwindow) {
  focus_->Activate(xwindow);
}

void WindowManagerLink::Observe(const XEvent& event) {
  // The manager first, so that the rules ask the right one; the time next,
  // so that a request made for this event carries at least its time; the
  // windows' records then, so that every rule reads what the event says of
  // them. What the root reports of its children is heard only by the rules
  // that ask for it: the others hear of the program's windows from the
  // windows themselves.
  manager_.Observe(event);
  time_.Observe(event);
  const bool root_child = ReportsRootChild(event, context_.root);
  if (!root_child) windows_.Observe(event);
  for (const auto& rule : rules_) {
    if (!root_child || rule->Hears() == Hearing::kRootChildrenToo) rule->Observe(event);
  }
}

std::int32_t WindowManagerLink::Tick() {
  const std::uint32_t now_ms = clock_.NowMs32();
  for (const auto& rule : rules_) rule->Tick(now_ms);
  // The work just done may have set new deadlines.
  NextWake wake(clock_.NowMs32());
  for (const auto& rule : rules_) rule->Wake(wake);
  return wake.Ms();
}

}  // namespace abc::x11::wm

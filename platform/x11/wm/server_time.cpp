#include "platform/x11/wm/server_time.h"

#include <cstdint>
#include <optional>

#include "platform/wrapping_ms.h"
#include "platform/x11/wm/timings.h"

namespace abc::x11::wm {
namespace {

bool EventTime(const XEvent& event, Time& time, bool& from_user) {
  from_user = false;
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      from_user = true;
      time = event.xkey.time;
      return true;
    case ButtonPress:
    case ButtonRelease:
      from_user = true;
      time = event.xbutton.time;
      return true;
    case MotionNotify:
      time = event.xmotion.time;
      return true;
    case EnterNotify:
    case LeaveNotify:
      time = event.xcrossing.time;
      return true;
    case PropertyNotify:
      time = event.xproperty.time;
      return true;
    default:
      return false;
  }
}

}  // namespace

ServerTime::ServerTime(Server& server, const Atoms& atoms) : server_(server), atoms_(atoms) {}

void ServerTime::Observe(const XEvent& event) {
  silent_ = false;
  Time time = CurrentTime;
  bool from_user = false;
  if (EventTime(event, time, from_user) && time != CurrentTime) {
    Note(time);
    if (from_user) last_user_time_ = time;
  }
}

Time ServerTime::Fetch(::Window xwindow) {
  WaitForProbe(xwindow);
  return last_event_time_;
}

bool ServerTime::WaitForProbe(::Window xwindow) {
  if (silent_) return false;
  const std::optional<Time> time =
      server_.ProbeTime(xwindow, atoms_[AtomName::kTimestampProbe], kServerTimeDeadlineMs);
  silent_ = !time.has_value();
  if (silent_) return false;
  Note(*time);
  return true;
}

Time ServerTime::KnownOrFetched(::Window xwindow) {
  return last_event_time_ != CurrentTime ? last_event_time_ : Fetch(xwindow);
}

void ServerTime::Note(Time time) {
  // The server's time only moves on, but the program does not always see
  // events in that order: the probe's report is read as soon as it comes,
  // while the events before it still wait in the queue. The server's time
  // is a 32-bit millisecond count that wraps.
  if (last_event_time_ == CurrentTime || MsBetween(static_cast<std::uint32_t>(last_event_time_),
                                                   static_cast<std::uint32_t>(time)) > 0) {
    last_event_time_ = time;
  }
}

}  // namespace abc::x11::wm

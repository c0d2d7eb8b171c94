// The X server's time, which focus and activation requests carry: the
// server ignores a focus request older than the last change of focus, and
// managers that prevent focus stealing judge a request by its time. Events
// carry the time; where none has yet, the program changes a property of its
// own and takes the time of the server's report of that change.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/server.h"

namespace abc::x11::wm {

// The longest wait for the server to report the time of a property change.
constexpr int kServerTimeDeadlineMs = 200;

class ServerTime {
 public:
  // `server` and `atoms` must outlive this.
  ServerTime(Server& server, const Atoms& atoms);

  // Keeps the times that events carry.
  void Observe(const XEvent& event);

  // The time of the user's last key or button event; CurrentTime before
  // the first.
  Time UserTime() const { return last_user_time_; }
  // A timestamp from the server itself: the time of a property change of
  // `xwindow` that the program makes and waits for, with a deadline.
  // Returns the newest time seen when the server does not answer in time.
  Time Fetch(::Window xwindow);
  // Whether the server answers now: it reports such a change in time. Work
  // that asks the server questions at a time of the program's choosing (a
  // look some time after an event) asks this first, so that a server that
  // has stopped answering costs a short wait (kServerTimeDeadlineMs), not a
  // stopped program.
  bool Answers(::Window xwindow);
  // The newest time seen, or a fetched one when none has been seen yet.
  Time KnownOrFetched(::Window xwindow);

 private:
  // Keeps `time` when it is the newest seen.
  void Note(Time time);

  Server& server_;
  const Atoms& atoms_;
  // The newest server time carried by any event, and by the newest key or
  // button event (the user's own last action).
  Time last_event_time_ = CurrentTime;
  Time last_user_time_ = CurrentTime;
};

}  // namespace abc::x11::wm

// The X server's time, which focus and activation requests carry: the
// server ignores a focus request older than the last change of focus, and
// managers that prevent focus stealing judge a request by its time. Events
// carry the time; where none has yet, the program changes a property of its
// own and takes the time of the server's report of that change (a probe).
//
// A probe is a round trip with a deadline (kServerTimeDeadlineMs, timings.h).
// One the server did not answer in time is remembered until the server is
// heard from again (any event it sends), and meanwhile no probe is made: a
// server that has stopped answering costs the program one such wait, not one
// for every rule that would ask.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/server.h"

namespace abc::x11::wm {

class ServerTime {
 public:
  // `server` and `atoms` must outlive this.
  ServerTime(Server& server, const Atoms& atoms);

  // Keeps the times that events carry; an event says that the server
  // answers again.
  void Observe(const XEvent& event);

  // The time of the user's last key or button event; CurrentTime before
  // the first.
  Time UserTime() const { return last_user_time_; }
  // Probes the server with a property change of `xwindow` and waits, at most
  // kServerTimeDeadlineMs, for its report. Returns whether the server
  // answered in time; at once false, without a probe, while a probe it did
  // not answer is remembered. Work that asks the server questions at a time
  // of the program's choosing (a look some time after an event) waits for
  // this first, so that a server that has stopped answering costs a short
  // wait, not a stopped program.
  bool WaitForProbe(::Window xwindow);
  // A timestamp from the server itself, probed as WaitForProbe does; the
  // newest time seen when the server does not answer.
  Time Fetch(::Window xwindow);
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
  // A probe went unanswered, and the server has sent nothing since.
  bool silent_ = false;
};

}  // namespace abc::x11::wm

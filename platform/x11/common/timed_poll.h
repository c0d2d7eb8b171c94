// Waiting for file descriptors (the X connection, the session's wake-up
// pipe) with a pause measured to the nanosecond.
#pragma once

#include <poll.h>

#include <chrono>
#include <span>

namespace abc::x11 {

// Waits until one of `fds` is ready or `pause` has passed (none when it is
// not positive). Returns the number of descriptors ready, 0 on time-out, -1
// when a signal interrupted the wait. The pause is kept to the nanosecond
// and a time-out never comes early, so that a wait for a deadline ends at
// it, not up to a millisecond after it.
int PollFor(std::span<pollfd> fds, std::chrono::nanoseconds pause);

}  // namespace abc::x11

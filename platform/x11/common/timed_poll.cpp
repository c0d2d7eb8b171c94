/*
 * Waits through ppoll, whose timespec takes nanoseconds, with the signal mask unchanged.
 */
#include "platform/x11/common/timed_poll.h"

#include <algorithm>
#include <ctime>

namespace abc::x11 {

int PollFor(std::span<pollfd> fds, std::chrono::nanoseconds pause) {
  pause = std::max(pause, std::chrono::nanoseconds::zero());
  // tv_nsec must stay below one second, so 1.5 s splits into 1 and 500000000.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(pause);
  const timespec wait{static_cast<time_t>(seconds.count()),
                      static_cast<long>((pause - seconds).count())};
  return ppoll(fds.data(), fds.size(), &wait, nullptr);
}

}  // namespace abc::x11

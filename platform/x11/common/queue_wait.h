// The wait for the event queue, Backend::WaitForEvent's in the event pump
// that both the desktop's backend and a host window's read through: until an
// event can be taken, or until the moment the millisecond clock reaches the
// start of the wait plus its timeout.
//
// The wait ends at that very moment, not timeout milliseconds after the
// call: a call made late in a millisecond would otherwise sleep into the
// next one, and the frame clock, which asks to be woken at its next 100 ms
// mark, would tick a millisecond late every few frames.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/x11/common/monotonic_clock.h"

namespace abc::x11 {

// The longest sleep while the timeout is "no limit": waiting in slices of
// this length still sleeps all the time.
inline constexpr std::chrono::hours kLongestSleep{1};

// Asks `ready()` whether an event can be taken, and while none can,
// `sleep(longest)` waits for input for no longer than the time left
// (timeout_ms negative: no limit). True once `ready()` is; false once the
// time is out.
template <class Ready, class Sleep>
bool WaitForQueue(const MonotonicClock& clock, std::int32_t timeout_ms, Ready&& ready,
                  Sleep&& sleep) {
  const MonotonicClock::Clock::time_point deadline =
      clock.MomentOf(clock.NowMs() + static_cast<std::uint64_t>(std::max(timeout_ms, 0)));
  for (;;) {
    if (ready()) return true;
    std::chrono::nanoseconds longest = kLongestSleep;
    if (timeout_ms >= 0) {
      const MonotonicClock::Clock::time_point now = MonotonicClock::Clock::now();
      if (now >= deadline) return false;
      longest = deadline - now;
    }
    sleep(longest);
  }
}

}  // namespace abc::x11

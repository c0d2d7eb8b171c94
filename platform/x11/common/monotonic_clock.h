// The desktop backend's one clock: milliseconds on the monotonic clock,
// which the system's time-of-day changes never set back or forward, so that
// intervals and deadlines computed from it hold.
#pragma once

#include <chrono>
#include <cstdint>

namespace abc::x11 {

class MonotonicClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts counting now.
  MonotonicClock() : origin_(Clock::now()) {}

  // Whole milliseconds since the clock was made, truncated: the clock reads
  // n from the moment n whole milliseconds have passed until the next one
  // has.
  std::uint64_t NowMs() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin_).count());
  }
  // The same, wrapping at 2^32; two readings compare by their difference.
  std::uint32_t NowMs32() const { return static_cast<std::uint32_t>(NowMs()); }
  // The moment at which the clock reaches `ms`.
  Clock::time_point MomentOf(std::uint64_t ms) const {
    return origin_ + std::chrono::milliseconds(ms);
  }

 private:
  const Clock::time_point origin_;
};

}  // namespace abc::x11

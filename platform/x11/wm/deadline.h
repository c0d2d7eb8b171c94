// A moment some work of the rules waits for, on the clock's 32-bit
// millisecond count (clock.h), and the earliest of several such moments:
// when the rules want to run next. The count wraps; moments are compared as
// wrapping_ms.h has it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/wrapping_ms.h"

namespace abc::x11::wm {

class Deadline {
 public:
  // Disarmed: nothing waits.
  constexpr Deadline() = default;

  // Armed for `at_ms`, or `delay_ms` after `now_ms`.
  void Arm(std::uint32_t at_ms) {
    armed_ = true;
    at_ms_ = at_ms;
  }
  void ArmIn(std::uint32_t now_ms, std::uint32_t delay_ms) { Arm(now_ms + delay_ms); }
  void Disarm() { armed_ = false; }

  bool Armed() const { return armed_; }
  // Armed, and its moment has come.
  bool Due(std::uint32_t now_ms) const { return armed_ && MsUntil(now_ms) <= 0; }
  // Armed, and its moment has not come yet.
  bool Pending(std::uint32_t now_ms) const { return armed_ && MsUntil(now_ms) > 0; }
  // The milliseconds from `now_ms` until its moment, negative once passed.
  std::int32_t MsUntil(std::uint32_t now_ms) const { return MsBetween(now_ms, at_ms_); }
  // Whether its moment comes after `other`'s.
  bool Later(const Deadline& other) const { return MsBetween(other.at_ms_, at_ms_) > 0; }

 private:
  bool armed_ = false;
  std::uint32_t at_ms_ = 0;
};

// The earliest of the armed deadlines it is shown: when the rules want to
// run next.
class NextWake {
 public:
  explicit NextWake(std::uint32_t now_ms) : now_ms_(now_ms) {}

  void Consider(const Deadline& deadline) {
    if (!deadline.Armed()) return;
    KeepEarliest(std::max(deadline.MsUntil(now_ms_), std::int32_t{0}));
  }
  // Work that waits to be done at once.
  void ConsiderNow() { KeepEarliest(0); }
  // The milliseconds until then; negative when nothing waits.
  std::int32_t Ms() const { return wait_ms_; }

 private:
  void KeepEarliest(std::int32_t wait_ms) {
    if (wait_ms_ < 0 || wait_ms < wait_ms_) wait_ms_ = wait_ms;
  }

  std::uint32_t now_ms_;
  std::int32_t wait_ms_ = -1;
};

}  // namespace abc::x11::wm

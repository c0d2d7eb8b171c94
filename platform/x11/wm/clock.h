// The rules' clock: milliseconds on a 32-bit count that wraps (see
// deadline.h). The program's is the desktop backend's monotonic clock; the
// unit tests' is one they set.
#pragma once

#include <cstdint>

#include "platform/x11/common/monotonic_clock.h"

namespace abc::x11::wm {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t NowMs32() const = 0;
};

// The backend's monotonic clock, as the rules read it.
class MonotonicMs final : public Clock {
 public:
  // `clock` must outlive this.
  explicit MonotonicMs(const MonotonicClock& clock) : clock_(clock) {}
  std::uint32_t NowMs32() const override { return clock_.NowMs32(); }

 private:
  const MonotonicClock& clock_;
};

}  // namespace abc::x11::wm

// Milliseconds on a 32-bit count that wraps at 2^32, after some 49 days:
// the backends' clocks (Backend::NowMs) and the X server's time both count
// so. Two readings are compared by their difference taken as signed, which
// holds while they lie less than 2^31 ms (some 24 days) apart, however the
// count has wrapped between them. Every such comparison is made with
// MsBetween.
#pragma once

#include <cstdint>

namespace abc {

// The milliseconds from `from_ms` until `to_ms`: negative when `to_ms` comes
// first.
constexpr std::int32_t MsBetween(std::uint32_t from_ms, std::uint32_t to_ms) {
  return static_cast<std::int32_t>(to_ms - from_ms);
}

}  // namespace abc

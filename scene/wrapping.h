// Wrapping 32-bit addition. The resting letter's home and the pen have no
// bounds: past the 32-bit limits they wrap around, as two's complement
// addition does, which is the behaviour wanted rather than an overflow.
#pragma once

#include <cstdint>

namespace abc::scene {

constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace abc::scene

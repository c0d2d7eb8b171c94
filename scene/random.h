// The piece's single pseudo-random generator: a 32-bit linear congruential
// sequence whose draws are scaled by a 64-bit product, so that a seed gives
// exactly the same sequence of letters' jitter on every machine.
#pragma once

#include <cstdint>

namespace abc::scene {

class RandomGenerator {
 public:
  static constexpr std::uint32_t kMultiplier = 134775813u;
  static constexpr std::uint32_t kIncrement = 1u;

  void Seed(std::uint32_t seed) { seed_ = seed; }
  std::uint32_t SeedValue() const { return seed_; }

  // An integer r with 0 <= r < n (n > 0): advance the seed (mod 2^32), then
  // take the upper 32 bits of seed * n.
  std::int32_t Random(std::int32_t n) {
    seed_ = seed_ * kMultiplier + kIncrement;
    return static_cast<std::int32_t>((std::uint64_t{seed_} * static_cast<std::uint32_t>(n)) >> 32);
  }

 private:
  std::uint32_t seed_ = 0;
};

// The seed taken from the time of day in UTC: milliseconds since midnight.
std::uint32_t SeedFromTimeOfDay();

}  // namespace abc::scene

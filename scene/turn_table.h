// Cosine and sine of angles measured in 1/256 of a full turn.
//
// Only the low 8 bits of an angle count (two's complement, so -1 is 255 and
// 256 is 0). Both functions read one table of 256 doubles, built once on first
// use: entry i is cos(2 * pi * i / 256), formed in extended precision from
// i * (1/256) * 2 * pi and then stored as a double. The entries for a quarter
// and three quarters of a turn (64 and 192) are therefore tiny residues near
// 0, not exact zeros, and code that truncates products of them relies on that.
#pragma once

#include <cstdint>

namespace abc::scene {

inline constexpr std::int32_t kTurnSteps = 256;

// cos(2 * pi * angle / 256).
double TurnCos(std::int32_t angle);

// sin(2 * pi * angle / 256), read from the cosine table three quarters of a
// turn further on.
double TurnSin(std::int32_t angle);

}  // namespace abc::scene

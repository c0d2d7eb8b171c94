// Virtual-key codes, as the key handlers see them. The backends translate the
// window system's own key symbols into these.
#pragma once

#include <cstdint>

namespace abc::vk {

inline constexpr std::uint16_t kEscape = 27;
inline constexpr std::uint16_t kLeft = 37;
inline constexpr std::uint16_t kUp = 38;
inline constexpr std::uint16_t kRight = 39;
inline constexpr std::uint16_t kDown = 40;
inline constexpr std::uint16_t kF1 = 112;

}  // namespace abc::vk

// The leave sequence's length as the tests work it out from the rules: the
// slide moves AnchorX 10 to the left a frame while it is right of -width,
// the fade lowers SwirlAlpha by one per swirl letter down to -20, and the
// end test needs both done.
#pragma once

#include <algorithm>
#include <cstdint>

namespace abc::leave_rules {

inline constexpr std::int32_t kAnchorWidth = 123;  // width of picture 0, "a"
inline constexpr std::int32_t kSlideStep = 10;
inline constexpr std::int32_t kFadeFloor = -20;
inline constexpr std::int32_t kSwirlLetters = 3;

// Frames the leave sequence takes from the scene's state in the last frame
// before it. Both divisions round up, as a partial step still takes a frame.
inline std::int64_t LeaveFrames(std::int32_t anchor_x, std::int32_t swirl_alpha) {
  const std::int64_t slide_distance = std::int64_t{anchor_x} + kAnchorWidth;
  const std::int64_t slide =
      slide_distance > 0 ? (slide_distance + kSlideStep - 1) / kSlideStep : 0;
  const std::int64_t fade_distance = std::int64_t{swirl_alpha} - kFadeFloor;
  const std::int64_t fade =
      fade_distance > 0 ? (fade_distance + kSwirlLetters - 1) / kSwirlLetters : 0;
  return std::max(slide, fade);
}

}  // namespace abc::leave_rules

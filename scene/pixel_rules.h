// How the drawing code reads, writes and combines pixels: the pixel formats
// as compile-time constants, the per-pixel rule of both draws (colour key,
// opaque copy or blend) and where a surface's rows lie. Everything here is
// inline or a template, so that the inner loops built on it are compiled
// with every format's masks and shifts folded in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixel_format.h"
#include "platform/surface.h"
#include "scene/draw_ops.h"

namespace abc::scene::detail {

enum class DrawMode : std::uint8_t { kOpaque, kBlend };
enum class KeyMode : std::uint8_t { kNone, kColourKey };

inline constexpr int kBlendShift = 8;

inline constexpr int kBytes32 = 4;
inline constexpr int kBytes24 = 3;
inline constexpr int kBytes16 = 2;

// The pixel formats as compile-time constants, so that a span routine made
// for one format has every mask and shift of its channels folded in.
template <PixelFormatId kId>
inline constexpr const PixelFormat& kFormatOf = kId == PixelFormatId::kXrgb8888 ? kXrgb8888
                                                : kId == PixelFormatId::kRgb888 ? kRgb888
                                                : kId == PixelFormatId::kRgb565 ? kRgb565
                                                                                : kRgb555;

// What the per-pixel rule needs besides the format, gathered once per draw.
struct TexelRule {
  std::uint32_t masked_key = 0;  // the colour key with only the colour bits
  std::uint32_t alpha = 0;       // 1 to 254; used by blends only
};

// The blend works on the three widened 8-bit channels at once, each in its
// own 16-bit lane of a 64-bit word: red in bits 32 to 47, green in 16 to 31,
// blue in 0 to 15. A lane never carries into the next one, since the largest
// sum it takes, 255 * a + 255 * (255 - a) + 255, is 65280.
inline constexpr int kRedLane = 32;
inline constexpr int kGreenLane = 16;
inline constexpr int kBlueLane = 0;
inline constexpr std::uint64_t kLaneByte = 0xFF;

template <ChannelLayout kChannel, int kLane>
inline std::uint64_t WidenToLane(std::uint32_t raw) {
  return std::uint64_t{WidenChannel(kChannel, raw)} << kLane;
}

template <ChannelLayout kChannel, int kLane>
inline std::uint32_t NarrowFromLane(std::uint64_t lanes) {
  // The lane holds a 16-bit sum; its top byte is the channel's 8-bit result,
  // that is the sum shifted right by 8 (a floor, the sum being at least 0).
  const auto value8 = static_cast<std::uint32_t>((lanes >> (kLane + kBlendShift)) & kLaneByte);
  return NarrowChannel(kChannel, value8);
}

template <PixelFormatId kId>
inline std::uint64_t WidenToLanes(std::uint32_t raw) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  return WidenToLane<f.red, kRedLane>(raw) | WidenToLane<f.green, kGreenLane>(raw) |
         WidenToLane<f.blue, kBlueLane>(raw);
}

template <PixelFormatId kId>
inline std::uint32_t Blend(std::uint32_t src, std::uint32_t dst, std::uint32_t alpha) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  const std::uint64_t s = WidenToLanes<kId>(src);
  const std::uint64_t d = WidenToLanes<kId>(dst);
  // Red and green: (s * a + d * (255 - a)) >> 8. Blue: d + floor((s - d) * a /
  // 256); adding d * 256 inside the floor is exact and makes the sum
  // non-negative, so it is (s * a + d * (256 - a)) >> 8, formed here as the
  // red and green sum plus one more d in the blue lane. The weights of red
  // and green add up to 255, so full white over full white gives 254, not 255.
  const std::uint64_t sums =
      s * alpha + d * (kOpaqueAlpha - alpha) + (d & (kLaneByte << kBlueLane));
  // Bits of no channel are not carried over: the result has them 0.
  return NarrowFromLane<f.red, kRedLane>(sums) | NarrowFromLane<f.green, kGreenLane>(sums) |
         NarrowFromLane<f.blue, kBlueLane>(sums);
}

template <PixelFormatId kId, DrawMode kMode, KeyMode kKey>
inline void PutTexel(std::uint8_t* dst, std::uint32_t texel, const TexelRule& rule) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  constexpr int kBytes = f.bytes_per_pixel;
  if constexpr (kKey == KeyMode::kColourKey) {
    if ((texel & f.ColourMask()) == rule.masked_key) return;
  }
  if constexpr (kMode == DrawMode::kOpaque) {
    StorePixel<kBytes>(dst, texel);
  } else {
    StorePixel<kBytes>(dst, Blend<kId>(texel, LoadPixel<kBytes>(dst), rule.alpha));
  }
}

// What the blend of `ink` at opacity alpha (1 to 254) gives over black.
inline std::uint32_t BlendOverBlack(PixelFormatId format, std::uint32_t ink, std::uint32_t alpha) {
  switch (format) {
    case PixelFormatId::kXrgb8888:
      return Blend<PixelFormatId::kXrgb8888>(ink, 0, alpha);
    case PixelFormatId::kRgb888:
      return Blend<PixelFormatId::kRgb888>(ink, 0, alpha);
    case PixelFormatId::kRgb565:
      return Blend<PixelFormatId::kRgb565>(ink, 0, alpha);
    case PixelFormatId::kRgb555:
      break;
  }
  return Blend<PixelFormatId::kRgb555>(ink, 0, alpha);
}

// The first byte of row y of the surface.
inline std::uint8_t* RowPointer(const SurfaceView& s, std::int64_t y) {
  return s.pixels + static_cast<std::ptrdiff_t>(y) * s.pitch;
}

}  // namespace abc::scene::detail

// The span routines in portable C++: one pixel at a time, and remembered
// runs four pixels at a time in the compiler's generic vectors. They run on
// every processor, and are the reference the vector spans must match.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/pixel_format.h"
#include "platform/surface.h"
#include "scene/fixed_point.h"
#include "scene/pixel_rules.h"
#include "scene/span_routines.h"

namespace abc::scene::detail {

// Four pixels of a remembered run at once, in the compiler's generic vectors,
// which every processor has in some form (SSE2 on x86-64, NEON on ARM). The
// blend is the one-pixel rule on the pixels widened to 0x00RRGGBB: red and
// blue side by side in one multiply (each product stays inside its 16 bits),
// blue taking the destination once more, then green.
using Quad = std::uint32_t __attribute__((vector_size(16)));
inline constexpr int kQuadPixels = 4;
inline constexpr std::uint32_t kQuadBits = 0xFu;

template <int kFrom, int kTo>
inline Quad MoveQuad(Quad x) {
  if constexpr (kFrom > kTo) {
    return x >> (kFrom - kTo);
  } else if constexpr (kFrom < kTo) {
    return x << (kTo - kFrom);
  } else {
    return x;
  }
}

template <PixelFormatId kId, DrawMode kMode>
class InkQuad {
 public:
  InkQuad(std::uint32_t ink, std::uint32_t alpha) : ink_(Splat(ink)), alpha_(alpha) {
    if constexpr (kMode == DrawMode::kBlend) {
      const Quad s = Widen(ink_);
      ink_red_blue_ = (s & kRedBlue) * alpha;
      ink_green_ = ((s >> kGreenAt) & kByte) * alpha;
    }
  }

  // Paints the ink on pixel i of the four where bit i of `bits` is set.
  void Paint(std::uint8_t* dst, std::uint32_t bits) const {
    if (bits == 0) return;
    const Quad inked = (Splat(bits) & kLaneBits) != 0;
    const Quad below = Load(dst);
    Quad drawn = ink_;
    if constexpr (kMode == DrawMode::kBlend) {
      const Quad d = Widen(below);
      const std::uint32_t rest = kOpaqueAlpha - alpha_;
      const Quad red_blue =
          ((ink_red_blue_ + (d & kRedBlue) * rest + (d & kByte)) >> kBlendShift) & kRedBlue;
      const Quad green = (ink_green_ + ((d >> kGreenAt) & kByte) * rest) & (kByte << kGreenAt);
      drawn = Narrow(red_blue | green);
    }
    Store(dst, (drawn & inked) | (below & ~inked));
  }

 private:
  static constexpr const PixelFormat& f = kFormatOf<kId>;
  static constexpr int kBytes = f.bytes_per_pixel;
  static constexpr int kRedAt = 16;
  static constexpr int kGreenAt = 8;
  static constexpr int kBlueAt = 0;
  static constexpr std::uint32_t kByte = 0xFFu;
  static constexpr std::uint32_t kRedBlue = 0x00FF00FFu;
  static constexpr Quad kLaneBits = {1u, 2u, 4u, 8u};

  static Quad Splat(std::uint32_t x) { return Quad{x, x, x, x}; }

  template <ChannelLayout kChannel, int kAt>
  static Quad WidenChannel(Quad raw) {
    return MoveQuad<kChannel.shift, kAt + 8 - kChannel.bits>(raw & kChannel.mask);
  }
  template <ChannelLayout kChannel, int kAt>
  static Quad NarrowChannel(Quad wide) {
    return MoveQuad<kAt + 8 - kChannel.bits, kChannel.shift>(wide) & kChannel.mask;
  }
  static Quad Widen(Quad raw) {
    return WidenChannel<f.red, kRedAt>(raw) | WidenChannel<f.green, kGreenAt>(raw) |
           WidenChannel<f.blue, kBlueAt>(raw);
  }
  static Quad Narrow(Quad wide) {
    return NarrowChannel<f.red, kRedAt>(wide) | NarrowChannel<f.green, kGreenAt>(wide) |
           NarrowChannel<f.blue, kBlueAt>(wide);
  }

  static Quad Load(const std::uint8_t* p) {
    if constexpr (kBytes == kBytes32) {
      Quad q;
      std::memcpy(&q, p, sizeof q);
      return q;
    } else {
      return Quad{LoadPixel<kBytes>(p), LoadPixel<kBytes>(p + kBytes),
                  LoadPixel<kBytes>(p + 2 * kBytes), LoadPixel<kBytes>(p + 3 * kBytes)};
    }
  }
  static void Store(std::uint8_t* p, Quad q) {
    if constexpr (kBytes == kBytes32) {
      std::memcpy(p, &q, sizeof q);
    } else {
      for (int i = 0; i < kQuadPixels; ++i) StorePixel<kBytes>(p + i * kBytes, q[i]);
    }
  }

  Quad ink_;
  Quad ink_red_blue_ = {};
  Quad ink_green_ = {};
  std::uint32_t alpha_ = 0;
};

// The inner loops. The caller has clipped: every pixel of a span lies on the
// destination and every texel it reads inside the pattern. The rule and the
// source are copied into locals first: the stores to the destination go
// through byte pointers, which could alias them, and would otherwise make
// the compiler read them again for every pixel.
template <PixelFormatId kId, DrawMode kMode, KeyMode kKey>
struct Spans {
  static constexpr int kBytes = kFormatOf<kId>.bytes_per_pixel;

  static void Stretch(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src_row, Fixed u,
                      Fixed du, const TexelRule& rule_in) {
    const TexelRule rule = rule_in;
    for (std::int64_t k = 0; k < count; ++k, dst += kBytes, u += du) {
      PutTexel<kId, kMode, kKey>(dst, LoadPixel<kBytes>(src_row + FixedFloor(u) * kBytes), rule);
    }
  }

  static void Rotate(std::uint8_t* dst, std::int64_t count, Fixed u, Fixed v,
                     const TurnedWalk& walk) {
    const TexelRule rule = walk.rule;
    const std::uint8_t* const pixels = walk.pixels;
    const std::ptrdiff_t pitch = walk.pitch;
    const Fixed du = walk.du;
    const Fixed dv = walk.dv;
    for (std::int64_t k = 0; k < count; ++k, dst += kBytes, u += du, v += dv) {
      const std::uint8_t* texel = pixels + FixedFloor(v) * pitch + FixedFloor(u) * kBytes;
      PutTexel<kId, kMode, kKey>(dst, LoadPixel<kBytes>(texel), rule);
    }
  }

  // Whole blocks go four pixels at a time through the compiler's generic
  // vectors (see InkQuad); a last, shorter block one pixel at a time.
  static void InkRun(std::uint8_t* dst, std::int64_t count, const std::uint8_t* mask,
                     std::int64_t first_bit, std::uint32_t ink, const TexelRule& rule_in) {
    const TexelRule rule = rule_in;
    const InkQuad<kId, kMode> quad(ink, rule.alpha);
    std::int64_t k = 0;
    for (; k + kBlockPixels <= count; k += kBlockPixels) {
      const std::uint32_t bits = MaskByte(mask, first_bit + k);
      if (bits == 0) continue;
      quad.Paint(dst + k * kBytes, bits & kQuadBits);
      quad.Paint(dst + (k + kQuadPixels) * kBytes, bits >> kQuadPixels);
    }
    if (k == count) return;
    const std::uint32_t bits = MaskByte(mask, first_bit + k);
    for (std::int64_t b = 0; k + b < count; ++b) {
      if ((bits >> b) & 1u) {
        PutTexel<kId, kMode, KeyMode::kNone>(dst + (k + b) * kBytes, ink, rule);
      }
    }
  }
};

}  // namespace abc::scene::detail

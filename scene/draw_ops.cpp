#include "scene/draw_ops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "scene/fixed_point.h"
#include "scene/rounding.h"
#include "scene/turn_cache.h"
#include "scene/turn_table.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ABC_VECTOR_SPANS 1
// Functions that use AVX2 carry the instruction set themselves, so that the
// rest of the program stays runnable on any x86-64 processor; they are called
// only after a check that the processor has it.
#define ABC_AVX2 __attribute__((target("avx2")))
#else
#define ABC_VECTOR_SPANS 0
#endif

namespace abc::scene {
namespace {

// Row bookkeeping of the turned draw for extreme arguments (coordinates near
// the 32-bit limits, huge sizes) needs more than 64 bits; ordinary draws run
// the same code on 64-bit integers (see kNarrowStepLimit).
__extension__ typedef __int128 WideFixed;

enum class DrawMode : std::uint8_t { kOpaque, kBlend };
enum class KeyMode : std::uint8_t { kNone, kColourKey };

constexpr int kBlendShift = 8;

constexpr int kBytes32 = 4;
constexpr int kBytes24 = 3;
constexpr int kBytes16 = 2;

// The pixel formats as compile-time constants, so that a span routine made
// for one format has every mask and shift of its channels folded in.
template <PixelFormatId kId>
constexpr const PixelFormat& kFormatOf = kId == PixelFormatId::kXrgb8888 ? kXrgb8888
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
constexpr int kRedLane = 32;
constexpr int kGreenLane = 16;
constexpr int kBlueLane = 0;
constexpr std::uint64_t kLaneByte = 0xFF;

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

// Remembered rows are painted in blocks of eight pixels, one byte of the ink
// mask each; the vector loop paints a block at once.
constexpr int kBlockPixels = 8;

// What a turned span reads, fixed for a whole draw. Texels come from the whole
// picture surface, since the 16.16 source coordinates already include the
// pattern's origin.
struct TurnedWalk {
  const std::uint8_t* pixels = nullptr;
  std::ptrdiff_t pitch = 0;
  Fixed du = 0;
  Fixed dv = 0;
  TexelRule rule;
};

using StretchSpanFn = void (*)(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src_row,
                               Fixed u, Fixed du, const TexelRule& rule);
using RotateSpanFn = void (*)(std::uint8_t* dst, std::int64_t count, Fixed u, Fixed v,
                              const TurnedWalk& walk);
// Paints `ink` on pixel k of a run where bit first_bit + k of the mask is set
// (bit b is bit b % 8 of byte b / 8); the mask stands for the colour-key test.
using InkRunFn = void (*)(std::uint8_t* dst, std::int64_t count, const std::uint8_t* mask,
                          std::int64_t first_bit, std::uint32_t ink, const TexelRule& rule);

// Eight mask bits from `bit` on, as the low byte. Masks end with spare zero
// bytes (see TurnRecord::TakeMask), so the second byte is always there.
inline std::uint32_t MaskByte(const std::uint8_t* mask, std::int64_t bit) {
  const std::uint8_t* at = mask + bit / kBlockPixels;
  const auto pair = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8);
  return (pair >> (bit % kBlockPixels)) & 0xFFu;
}

// Four pixels of a remembered run at once, in the compiler's generic vectors,
// which every processor has in some form (SSE2 on x86-64, NEON on ARM). The
// blend is the one-pixel rule on the pixels widened to 0x00RRGGBB: red and
// blue side by side in one multiply (each product stays inside its 16 bits),
// blue taking the destination once more, then green.
using Quad = std::uint32_t __attribute__((vector_size(16)));
constexpr int kQuadPixels = 4;
constexpr std::uint32_t kQuadBits = 0xFu;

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

#if ABC_VECTOR_SPANS
// ---- Remembered turned rows, eight pixels at once (AVX2).
//
// Each 32-bit lane holds one pixel. A blend widens both sides to 0x00RRGGBB,
// combines them as the one-pixel blend does, and narrows again; widening puts
// 0 in the low bits and narrowing drops them, exactly like WidenChannel and
// NarrowChannel, so every lane equals the one-pixel result.

template <int kFrom, int kTo>
ABC_AVX2 inline __m256i MoveBits(__m256i x) {
  if constexpr (kFrom > kTo) {
    return _mm256_srli_epi32(x, kFrom - kTo);
  } else if constexpr (kFrom < kTo) {
    return _mm256_slli_epi32(x, kTo - kFrom);
  } else {
    return x;
  }
}

constexpr int kRed8888 = 16;
constexpr int kGreen8888 = 8;
constexpr int kBlue8888 = 0;
constexpr int kChannelBits8888 = 8;

template <ChannelLayout kChannel, int kTo>
ABC_AVX2 inline __m256i WidenLanes(__m256i raw) {
  const __m256i bits = _mm256_and_si256(raw, _mm256_set1_epi32(static_cast<int>(kChannel.mask)));
  return MoveBits<kChannel.shift, kTo + kChannelBits8888 - kChannel.bits>(bits);
}

template <ChannelLayout kChannel, int kFrom>
ABC_AVX2 inline __m256i NarrowLanes(__m256i wide) {
  const __m256i moved = MoveBits<kFrom + kChannelBits8888 - kChannel.bits, kChannel.shift>(wide);
  return _mm256_and_si256(moved, _mm256_set1_epi32(static_cast<int>(kChannel.mask)));
}

template <PixelFormatId kId>
ABC_AVX2 inline __m256i WidenTo8888(__m256i raw) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  return _mm256_or_si256(
      _mm256_or_si256(WidenLanes<f.red, kRed8888>(raw), WidenLanes<f.green, kGreen8888>(raw)),
      WidenLanes<f.blue, kBlue8888>(raw));
}

template <PixelFormatId kId>
ABC_AVX2 inline __m256i NarrowFrom8888(__m256i wide) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  return _mm256_or_si256(
      _mm256_or_si256(NarrowLanes<f.red, kRed8888>(wide), NarrowLanes<f.green, kGreen8888>(wide)),
      NarrowLanes<f.blue, kBlue8888>(wide));
}

// The blend of two 0x00RRGGBB lanes. Red and blue share one 16-bit multiply,
// each in its own half of the lane: red takes (s * a + d * (255 - a)) >> 8 and
// blue (s * a + d * (256 - a)) >> 8, the same sums as Blend above; no half
// exceeds 65280, so nothing carries across. Green is the red rule on its own.
ABC_AVX2 inline __m256i Blend8888(__m256i s, __m256i d, std::uint32_t alpha) {
  const auto a = static_cast<int>(alpha);
  const __m256i alpha_halves = _mm256_set1_epi16(static_cast<short>(a));
  const __m256i red_blue_weights =
      _mm256_set1_epi32(((kOpaqueAlpha - a) << 16) | (kOpaqueAlpha + 1 - a));
  const __m256i green_weight = _mm256_set1_epi32(kOpaqueAlpha - a);
  const __m256i red_blue = _mm256_set1_epi32(0x00FF00FF);
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i rb = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(s, red_blue), alpha_halves),
                       _mm256_mullo_epi16(_mm256_and_si256(d, red_blue), red_blue_weights)),
      kBlendShift);
  const __m256i s_g = _mm256_and_si256(_mm256_srli_epi32(s, kGreen8888), byte);
  const __m256i d_g = _mm256_and_si256(_mm256_srli_epi32(d, kGreen8888), byte);
  const __m256i g = _mm256_and_si256(_mm256_add_epi16(_mm256_mullo_epi16(s_g, alpha_halves),
                                                      _mm256_mullo_epi16(d_g, green_weight)),
                                     _mm256_set1_epi32(0xFF00));
  return _mm256_or_si256(rb, g);
}

// Eight destination pixels in and out, touching nothing after the eighth.
// The 24-bit ones are six 32-bit words, moved as four and two; in the
// register each half holds four pixels.
template <int kBytes>
ABC_AVX2 inline __m256i LoadBlock(const std::uint8_t* p) {
  if constexpr (kBytes == kBytes32) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  } else if constexpr (kBytes == kBytes24) {
    constexpr int kFourWords = 16;
    const __m256i words = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + kFourWords)), 1);
    // Words 0-2 (pixels 0-3) to the low half, words 3-5 (pixels 4-7) to the high.
    const __m256i halves =
        _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5));
    const __m256i spread =
        _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(halves, spread);
  } else {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
}

template <int kBytes>
ABC_AVX2 inline void StoreBlock(std::uint8_t* p, __m256i pixels) {
  if constexpr (kBytes == kBytes32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), pixels);
  } else if constexpr (kBytes == kBytes24) {
    constexpr int kFourWords = 16;
    const __m256i pack =
        _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8(pixels, pack);
    const __m256i words =
        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(words));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + kFourWords),
                     _mm256_extracti128_si256(words, 1));
  } else {
    // Values fit in 16 bits, so the saturating pack is exact; it packs within
    // each half, and the 64-bit permute puts the two halves' results together.
    const __m256i packed = _mm256_packus_epi32(pixels, pixels);
    const __m256i ordered = _mm256_permute4x64_epi64(packed, 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(ordered));
  }
}

// A run's ink in every lane, widened for blending, and blended over black:
// most of what a turned letter lands on is the black its frame cleared, and
// there every blend gives this one value.
struct WideInk {
  __m256i raw;
  __m256i wide;
  __m256i on_black;
};

// One block of a remembered run: each bit of the mask byte becomes a lane
// mask; lanes with ink take the ink (or its blend), the others keep the pixel
// below.
template <PixelFormatId kId, DrawMode kMode>
ABC_AVX2 inline void PaintInkBlock(std::uint8_t* dst, std::uint32_t bits, const WideInk& ink,
                                   std::uint32_t alpha) {
  constexpr int kBytes = kFormatOf<kId>.bytes_per_pixel;
  const __m256i lane_bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const __m256i inked = _mm256_cmpeq_epi32(
      _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane_bits), lane_bits);
  const __m256i below = LoadBlock<kBytes>(dst);
  __m256i drawn = ink.raw;
  if constexpr (kMode == DrawMode::kBlend) {
    drawn = _mm256_testz_si256(below, below)
                ? ink.on_black
                : NarrowFrom8888<kId>(Blend8888(ink.wide, WidenTo8888<kId>(below), alpha));
  }
  StoreBlock<kBytes>(dst, _mm256_blendv_epi8(below, drawn, inked));
}

// Pictures of 16 bits take sixteen pixels per register, one 16-bit lane
// each, and blend in the channels' own widths. That is the same as blending
// the widened channels and narrowing again: a channel of b bits widens to
// 2^(8-b) times its value, so (s8 a + d8 (255 - a)) >> 8 >> (8 - b) equals
// (s a + d (255 - a)) >> 8 on the narrow values (a floor of a floor by powers
// of two is one floor), and the same with 256 - a for blue. The sums stay
// below 2^16 for channels of up to 6 bits.
constexpr int kWideBlockPixels = 16;

// Sixteen mask bits from `bit` on; masks end with two spare zero bytes.
// Read as one little-endian word: the sixteen bits of a block lie in its
// first three bytes, and a block that ends within its mask has the two spare
// bytes after the mask for the fourth.
inline std::uint32_t MaskBits16(const std::uint8_t* mask, std::int64_t bit) {
  static_assert(std::endian::native == std::endian::little);
  std::uint32_t word;
  std::memcpy(&word, mask + bit / kBlockPixels, sizeof word);
  return (word >> (bit % kBlockPixels)) & 0xFFFFu;
}

// What a run's ink contributes to each channel's sum, and the weights of the
// pixel below, in every 16-bit lane.
struct NarrowInk {
  __m256i raw;
  __m256i on_black;  // the blend over black, as for WideInk
  __m256i red_times_alpha;
  __m256i green_times_alpha;
  __m256i blue_times_alpha;
  __m256i red_green_weight;  // 255 - alpha
  __m256i blue_weight;       // 256 - alpha
};

template <ChannelLayout kChannel>
ABC_AVX2 inline __m256i BlendNarrowChannel(__m256i below, __m256i ink_times_alpha, __m256i weight) {
  const __m256i d =
      _mm256_and_si256(_mm256_srli_epi16(below, kChannel.shift),
                       _mm256_set1_epi16(static_cast<short>((1 << kChannel.bits) - 1)));
  const __m256i sum = _mm256_add_epi16(ink_times_alpha, _mm256_mullo_epi16(d, weight));
  return _mm256_slli_epi16(_mm256_srli_epi16(sum, kBlendShift), kChannel.shift);
}

template <PixelFormatId kId, DrawMode kMode>
ABC_AVX2 inline void PaintInkBlock16(std::uint8_t* dst, std::uint32_t bits, const NarrowInk& ink) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  const __m256i lane_bits = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048,
                                              4096, 8192, 16384, static_cast<short>(0x8000));
  const __m256i inked = _mm256_cmpeq_epi16(
      _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(bits)), lane_bits), lane_bits);
  const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
  __m256i drawn = ink.raw;
  if constexpr (kMode == DrawMode::kBlend) {
    if (_mm256_testz_si256(below, below)) {
      drawn = ink.on_black;
    } else {
      drawn = _mm256_or_si256(
          _mm256_or_si256(
              BlendNarrowChannel<f.red>(below, ink.red_times_alpha, ink.red_green_weight),
              BlendNarrowChannel<f.green>(below, ink.green_times_alpha, ink.red_green_weight)),
          BlendNarrowChannel<f.blue>(below, ink.blue_times_alpha, ink.blue_weight));
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_blendv_epi8(below, drawn, inked));
}

// A run of at least sixteen pixels; its last block ends on its last pixel
// and leaves the lanes it shares with the block before out of its mask.
template <PixelFormatId kId, DrawMode kMode>
ABC_AVX2 void InkRunVector16(std::uint8_t* dst, std::int64_t count, const std::uint8_t* mask,
                             std::int64_t first_bit, std::uint32_t ink, const TexelRule& rule) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  constexpr int kBytes = f.bytes_per_pixel;
  // (A lambda would not carry this function's instruction set: the vector
  // values are made here, from plain numbers.)
  const auto times_alpha = [&](const ChannelLayout& c) {
    return static_cast<short>(((ink & c.mask) >> c.shift) * rule.alpha);
  };
  const NarrowInk narrow{_mm256_set1_epi16(static_cast<short>(ink)),
                         _mm256_set1_epi16(static_cast<short>(Blend<kId>(ink, 0, rule.alpha))),
                         _mm256_set1_epi16(times_alpha(f.red)),
                         _mm256_set1_epi16(times_alpha(f.green)),
                         _mm256_set1_epi16(times_alpha(f.blue)),
                         _mm256_set1_epi16(static_cast<short>(kOpaqueAlpha - rule.alpha)),
                         _mm256_set1_epi16(static_cast<short>(kOpaqueAlpha + 1 - rule.alpha))};
  std::int64_t k = 0;
  for (; k + kWideBlockPixels <= count; k += kWideBlockPixels) {
    const std::uint32_t bits = MaskBits16(mask, first_bit + k);
    if (bits != 0) PaintInkBlock16<kId, kMode>(dst + k * kBytes, bits, narrow);
  }
  if (k < count) {
    const std::int64_t start = count - kWideBlockPixels;
    const std::uint32_t bits = MaskBits16(mask, first_bit + start) & (0xFFFFu << (k - start));
    if (bits != 0) PaintInkBlock16<kId, kMode>(dst + start * kBytes, bits, narrow);
  }
}

// A remembered run, eight pixels at a time. A run of eight pixels or more
// ends with a block that finishes on its last pixel and overlaps the block
// before; the overlapped lanes are left out of its mask, so they keep what
// that block painted. Shorter runs go through the one-pixel loop.
template <PixelFormatId kId, DrawMode kMode>
ABC_AVX2 void InkRunVector(std::uint8_t* dst, std::int64_t count, const std::uint8_t* mask,
                           std::int64_t first_bit, std::uint32_t ink, const TexelRule& rule) {
  constexpr int kBytes = kFormatOf<kId>.bytes_per_pixel;
  if constexpr (kBytes == kBytes16) {
    if (count >= kWideBlockPixels) {
      InkRunVector16<kId, kMode>(dst, count, mask, first_bit, ink, rule);
      return;
    }
  }
  if (count < kBlockPixels) {
    Spans<kId, kMode, KeyMode::kNone>::InkRun(dst, count, mask, first_bit, ink, rule);
    return;
  }
  const __m256i ink_lanes = _mm256_set1_epi32(static_cast<int>(ink));
  const WideInk wide{ink_lanes, WidenTo8888<kId>(ink_lanes),
                     _mm256_set1_epi32(static_cast<int>(Blend<kId>(ink, 0, rule.alpha)))};
  std::int64_t k = 0;
  for (; k + kBlockPixels <= count; k += kBlockPixels) {
    const std::uint32_t bits = MaskByte(mask, first_bit + k);
    if (bits != 0) {
      PaintInkBlock<kId, kMode>(dst + k * kBytes, bits, wide, rule.alpha);
    }
  }
  if (k < count) {
    const std::int64_t start = count - kBlockPixels;
    const std::uint32_t bits = MaskByte(mask, first_bit + start) & (0xFFu << (k - start));
    if (bits != 0) {
      PaintInkBlock<kId, kMode>(dst + start * kBytes, bits, wide, rule.alpha);
    }
  }
}

// A remembered run over black, as an opaque run of `value` (the ink, or its
// blend over black): every pixel of the run is black before the draw, so a
// block is the value where its mask bit is set and black elsewhere, written
// without reading what is there. The last block, which ends on the run's
// last pixel, overlaps the block before and comes out there as that block
// made it.
template <PixelFormatId kId>
ABC_AVX2 void InkOnBlackVector(std::uint8_t* dst, std::int64_t count, const std::uint8_t* mask,
                               std::int64_t first_bit, std::uint32_t value, const TexelRule& rule) {
  constexpr int kBytes = kFormatOf<kId>.bytes_per_pixel;
  if constexpr (kBytes == kBytes16) {
    if (count >= kWideBlockPixels) {
      const __m256i lane_bits = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048,
                                                  4096, 8192, 16384, static_cast<short>(0x8000));
      const __m256i lanes = _mm256_set1_epi16(static_cast<short>(value));
      for (std::int64_t k = 0; k < count; k += kWideBlockPixels) {
        const std::int64_t at = std::min(k, count - kWideBlockPixels);
        const std::uint32_t bits = MaskBits16(mask, first_bit + at);
        if (bits == 0) continue;
        const __m256i inked = _mm256_cmpeq_epi16(
            _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(bits)), lane_bits), lane_bits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + at * kBytes),
                            _mm256_and_si256(lanes, inked));
      }
      return;
    }
  }
  if (count < kBlockPixels) {
    Spans<kId, DrawMode::kOpaque, KeyMode::kNone>::InkRun(dst, count, mask, first_bit, value, rule);
    return;
  }
  const __m256i lane_bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const __m256i lanes = _mm256_set1_epi32(static_cast<int>(value));
  for (std::int64_t k = 0; k < count; k += kBlockPixels) {
    const std::int64_t at = std::min(k, count - kBlockPixels);
    const std::uint32_t bits = MaskByte(mask, first_bit + at);
    if (bits == 0) continue;
    const __m256i inked = _mm256_cmpeq_epi32(
        _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane_bits), lane_bits);
    StoreBlock<kBytes>(dst + at * kBytes, _mm256_and_si256(lanes, inked));
  }
}

bool ProcessorHasVectorSpans() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
bool ProcessorHasVectorSpans() {
  return false;
}
#endif

SpanEngine g_span_engine = SpanEngine::kBest;

struct SpanSet {
  StretchSpanFn stretch = nullptr;
  RotateSpanFn rotate = nullptr;
  InkRunFn ink_run = nullptr;
  InkRunFn ink_on_black = nullptr;  // a run of one value over black, opaque
};

template <PixelFormatId kId, DrawMode kMode, KeyMode kKey>
SpanSet SpansFor() {
  SpanSet set{&Spans<kId, kMode, kKey>::Stretch, &Spans<kId, kMode, kKey>::Rotate,
              &Spans<kId, kMode, KeyMode::kNone>::InkRun,
              &Spans<kId, DrawMode::kOpaque, KeyMode::kNone>::InkRun};
#if ABC_VECTOR_SPANS
  if (g_span_engine == SpanEngine::kBest && ProcessorHasVectorSpans()) {
    set.ink_run = &InkRunVector<kId, kMode>;
    set.ink_on_black = &InkOnBlackVector<kId>;
  }
#endif
  return set;
}

template <PixelFormatId kId>
SpanSet SpansFor(DrawMode mode, KeyMode key) {
  if (mode == DrawMode::kOpaque) {
    return key == KeyMode::kNone ? SpansFor<kId, DrawMode::kOpaque, KeyMode::kNone>()
                                 : SpansFor<kId, DrawMode::kOpaque, KeyMode::kColourKey>();
  }
  return key == KeyMode::kNone ? SpansFor<kId, DrawMode::kBlend, KeyMode::kNone>()
                               : SpansFor<kId, DrawMode::kBlend, KeyMode::kColourKey>();
}

SpanSet PickSpans(PixelFormatId format, DrawMode mode, KeyMode key) {
  switch (format) {
    case PixelFormatId::kXrgb8888:
      return SpansFor<PixelFormatId::kXrgb8888>(mode, key);
    case PixelFormatId::kRgb888:
      return SpansFor<PixelFormatId::kRgb888>(mode, key);
    case PixelFormatId::kRgb565:
      return SpansFor<PixelFormatId::kRgb565>(mode, key);
    case PixelFormatId::kRgb555:
      break;
  }
  return SpansFor<PixelFormatId::kRgb555>(mode, key);
}

// What the blend of `ink` at opacity alpha (1 to 254) gives over black.
std::uint32_t BlendOverBlack(PixelFormatId format, std::uint32_t ink, std::uint32_t alpha) {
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

std::uint8_t* RowPointer(const SurfaceView& s, std::int64_t y) {
  return s.pixels + static_cast<std::ptrdiff_t>(y) * s.pitch;
}

// The pattern's rectangle, widened to 64 bits.
struct PatternBox {
  std::int64_t sx = 0;
  std::int64_t sy = 0;
  std::int64_t sw = 0;
  std::int64_t sh = 0;
};

// What both draws settle before touching a pixel.
struct Prepared {
  bool drawable = false;
  PatternBox box;
  TexelRule rule;
  SpanSet spans;
  TurnCache* turn_cache = nullptr;  // set when it describes the pattern's pixels and key
};

Prepared Prepare(const SurfaceView& dst, const Pattern& src, std::int32_t alpha) {
  Prepared p;
  if (alpha <= 0 || dst.Empty() || src.surface.Empty()) return p;
  // The spans read texels with the destination's byte width.
  if (src.surface.format->id != dst.format->id) return p;
  const Rect& r = src.rect;
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
      r.right > src.surface.width || r.bottom > src.surface.height) {
    return p;
  }
  p.box = PatternBox{r.left, r.top, std::int64_t{r.right} - r.left, std::int64_t{r.bottom} - r.top};
  const PixelFormat& f = *dst.format;
  p.rule.masked_key = src.color_key & f.ColourMask();
  const DrawMode mode = alpha >= kOpaqueAlpha ? DrawMode::kOpaque : DrawMode::kBlend;
  if (mode == DrawMode::kBlend) p.rule.alpha = static_cast<std::uint32_t>(alpha);
  const KeyMode key = src.transparent ? KeyMode::kColourKey : KeyMode::kNone;
  p.spans = PickSpans(f.id, mode, key);
  if (key == KeyMode::kColourKey && src.turn_cache != nullptr &&
      src.turn_cache->Describes(src.surface, src.color_key)) {
    p.turn_cache = src.turn_cache;
  }
  p.drawable = true;
  return p;
}

template <int kBytes>
void FillRows(const SurfaceView& dst, std::uint32_t raw) {
  const std::size_t row_bytes = static_cast<std::size_t>(dst.width) * kBytes;
  // A value whose bytes are all alike (black above all) is a plain byte fill,
  // in one piece when the rows follow each other without a gap.
  const auto byte = static_cast<std::uint8_t>(raw);
  bool bytes_alike = true;
  for (int i = 1; i < kBytes; ++i) bytes_alike &= static_cast<std::uint8_t>(raw >> (8 * i)) == byte;
  if (bytes_alike) {
    if (static_cast<std::size_t>(dst.pitch) == row_bytes) {
      std::memset(dst.pixels, byte, row_bytes * static_cast<std::size_t>(dst.height));
    } else {
      for (int y = 0; y < dst.height; ++y) std::memset(RowPointer(dst, y), byte, row_bytes);
    }
    return;
  }
  std::uint8_t* first = RowPointer(dst, 0);
  for (int x = 0; x < dst.width; ++x) StorePixel<kBytes>(first + x * kBytes, raw);
  for (int y = 1; y < dst.height; ++y) std::memcpy(RowPointer(dst, y), first, row_bytes);
}

// trunc(value * 65536) for a table value in [-1, 1]; the product is exact.
Fixed FixedFromTurn(double value) {
  return Trunc(static_cast<long double>(value) * kFixedOne);
}

// -angle without overflow at the 32-bit minimum; only the low 8 bits matter.
std::int32_t NegatedAngle(std::int32_t angle) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(angle));
}

// The turned draw's per-row state stays within 64 bits when no step exceeds
// 2^30 and no row start exceeds 2^60 in magnitude: a skip is only taken when
// it is shorter than the surface (below 2^31 pixels), so a skip times a step
// stays below 2^61. Ordinary draws are far inside these bounds.
constexpr Fixed kNarrowStepLimit = Fixed{1} << 30;
constexpr Fixed kNarrowStartLimit = Fixed{1} << 60;

// The turned draw after clipping: rows first_row to end_row - 1, each starting
// at column min_x; the row's source start (u, v) moves by (-bu, +cv) per row
// and by (du, dv) per pixel; the pattern covers [ls, rs) x [ts, bs).
struct TurnedRows {
  std::int64_t first_row = 0;
  std::int64_t end_row = 0;
  std::int64_t min_x = 0;
  std::int64_t box_left = 0;  // the unclipped box's left edge
  std::int64_t dst_width = 0;
  Fixed du = 0;
  Fixed dv = 0;
  Fixed bu = 0;
  Fixed cv = 0;
  Fixed ls = 0;
  Fixed rs = 0;
  Fixed ts = 0;
  Fixed bs = 0;
};

// Pixels to skip before a walk from `start` by `step` per pixel has entered
// [low, high): 0 when it starts inside, or moves away from the pattern. Both
// divisions have a positive quotient and round it up to whole pixels.
template <typename Acc>
Acc EntrySkip(Acc start, Acc step, Acc low, Acc high) {
  if (step > 0 && start < low) return (low - start + step - 1) / step;
  if (step < 0 && start >= high) return (high - start + step) / step;
  return 0;
}

// Pixels drawable from `start` before the walk reaches the far edge of
// [low, high): the whole steps left, truncated, so the texel that the final
// partial step would reach is left out. A walk that stands still counts as
// moving by 1.
template <typename Acc>
Acc StepsLeft(Acc start, Acc step, Acc low, Acc high) {
  if (step >= 0) return (high - start) / std::max<Acc>(step, 1);
  return (start - low) / -step;
}

// How a turned row is painted: by the one-pixel span, or from what the turn
// cache knows of it.
struct TurnedPainter {
  TurnedWalk walk;
  RotateSpanFn span = nullptr;
  InkRunFn ink_run = nullptr;  // null unless all the picture's ink is one value
  std::uint32_t ink = 0;
  // Over black, the ink (or its blend) is one value, painted as an opaque run.
  InkRunFn ink_on_black_run = nullptr;
  std::uint32_t ink_on_black = 0;
  int bytes = 0;
  std::uint32_t colour_mask = 0;
  TurnRecord* turn = nullptr;  // null: nothing remembered for this draw
  std::int64_t x = 0;          // the draw's x, from which whole rows count their columns
  std::int64_t y = 0;          // the draw's y; rows are remembered by their offset from it
  // The draw walks as the record's walk does: its rows may be kept whole and
  // painted from what was kept whole.
  bool record_walk = false;
  std::int64_t dst_width = 0;
  Region* drawn = nullptr;   // where the draw's pixels are noted, if anywhere
  bool black_known = false;  // outside not_black the destination is black
  std::span<const Region> not_black;
};

// Whether pixels lo .. hi of row y are black, as far as the painter knows.
// The part of pixels lo .. hi of row y that may be other than black, as far
// as the painter knows (one span from the first to the last such pixel);
// an empty span when all of them are black.
Span NotBlack(const TurnedPainter& p, std::int64_t y, std::int64_t lo, std::int64_t hi) {
  if (!p.black_known) return Span{static_cast<int>(lo), static_cast<int>(hi + 1)};
  Span met;
  for (const Region& region : p.not_black) {
    if (y < region.FirstRow() || y >= region.EndRow()) continue;
    const Span span = region.Row(static_cast<int>(y));
    const Span part{static_cast<int>(std::max<std::int64_t>(span.left, lo)),
                    static_cast<int>(std::min<std::int64_t>(span.right, hi + 1))};
    if (part.Empty()) continue;
    met = met.Empty() ? part : Span{std::min(met.left, part.left), std::max(met.right, part.right)};
  }
  return met;
}

// Finds the ink along a row's walk and keeps it in the row's record.
template <int kBytes>
void LearnRow(const TurnedPainter& p, TurnRow& row, Fixed u, Fixed v, std::int64_t count) {
  const TurnedWalk& w = p.walk;
  const auto is_ink = [&](Fixed tu, Fixed tv) {
    const std::uint8_t* texel = w.pixels + FixedFloor(tv) * w.pitch + FixedFloor(tu) * kBytes;
    return (LoadPixel<kBytes>(texel) & p.colour_mask) != w.rule.masked_key;
  };
  row.u = u;
  row.v = v;
  row.first_ink = 0;
  row.last_ink = -1;
  row.start_x = TurnRow::kNotWhole;
  if (count > TurnRow::kMaxPixels) {
    row.count = TurnRow::kNoRoom;
    return;
  }
  std::int64_t first = 0;
  Fixed first_u = u;
  Fixed first_v = v;
  for (; first < count && !is_ink(first_u, first_v); ++first) {
    first_u += w.du;
    first_v += w.dv;
  }
  if (first < count) {
    std::int64_t last = count - 1;
    for (Fixed lu = u + last * w.du, lv = v + last * w.dv; !is_ink(lu, lv); --last) {
      lu -= w.du;
      lv -= w.dv;
    }
    std::uint8_t* mask = p.turn->TakeMask(row, last - first + 1);
    if (mask == nullptr) {
      row.count = TurnRow::kNoRoom;
      return;
    }
    Fixed tu = first_u;
    Fixed tv = first_v;
    for (std::int64_t bit = 0; bit <= last - first; ++bit, tu += w.du, tv += w.dv) {
      if (is_ink(tu, tv))
        mask[bit / kBlockPixels] |= static_cast<std::uint8_t>(1u << (bit % kBlockPixels));
    }
    row.first_ink = static_cast<std::int16_t>(first);
    row.last_ink = static_cast<std::int16_t>(last);
  }
  row.count = static_cast<std::int32_t>(count);
}

void LearnRowOfFormat(const TurnedPainter& p, TurnRow& row, Fixed u, Fixed v, std::int64_t count) {
  switch (p.bytes) {
    case kBytes32:
      LearnRow<kBytes32>(p, row, u, v, count);
      break;
    case kBytes24:
      LearnRow<kBytes24>(p, row, u, v, count);
      break;
    default:
      LearnRow<kBytes16>(p, row, u, v, count);
      break;
  }
}

// Paints the row's `count` pixels from column x on. The pixels it may change
// are noted in the painter's region: the remembered ink's first to last
// pixel, or the whole walk when nothing is remembered.
void PaintTurnedRow(const TurnedPainter& p, std::int64_t row_y, std::int64_t x, std::uint8_t* dst,
                    std::int64_t count, Fixed u, Fixed v) {
  const TurnedWalk& w = p.walk;
  TurnRow* row = p.turn != nullptr ? p.turn->Row(row_y - p.y) : nullptr;
  std::int64_t t = 0;  // where this walk starts along the remembered one
  if (row != nullptr && !row->Covers(u, v, count, w.du, w.dv, t) && row->MayLearn(count)) {
    // Unknown, or known only from a shorter walk (the row was cut by the
    // surface's edge): learn it from this one.
    LearnRowOfFormat(p, *row, u, v, count);
    t = 0;
  }
  if (row == nullptr || !row->Covers(u, v, count, w.du, w.dv, t)) {
    p.span(dst, count, u, v, w);
    if (p.drawn != nullptr) {
      p.drawn->AddSpan(static_cast<int>(row_y), static_cast<int>(x), static_cast<int>(x + count));
    }
    return;
  }
  // The ink of the remembered walk, in this walk's pixels.
  const std::int64_t lo = std::max<std::int64_t>(row->first_ink - t, 0);
  const std::int64_t hi = std::min<std::int64_t>(row->last_ink - t, count - 1);
  if (lo > hi) return;
  if (p.drawn != nullptr) {
    p.drawn->AddSpan(static_cast<int>(row_y), static_cast<int>(x + lo),
                     static_cast<int>(x + hi + 1));
  }
  const std::uint8_t* mask = p.turn->Mask(*row);
  const std::int64_t first_bit = t + lo - row->first_ink;
  const std::int64_t n = hi - lo + 1;
  if (p.ink_run != nullptr) {
    p.ink_run(dst + lo * p.bytes, n, mask, first_bit, p.ink, w.rule);
    return;
  }
  // Ink of several values: texels are read again, but only in blocks with ink.
  for (std::int64_t b = 0; b < n; b += kBlockPixels) {
    if (MaskByte(mask, first_bit + b) == 0) continue;
    const std::int64_t k = lo + b;
    p.span(dst + k * p.bytes, std::min<std::int64_t>(kBlockPixels, n - b), u + k * w.du,
           v + k * w.dv, w);
  }
}

// Paints a row kept whole from its mask: the ink from the row's first to its
// last ink pixel, at the column the row starts from the draw's x, cut to the
// surface. A row cut by the surface's edge paints just the part of the whole
// row that lies on the surface, so no walking is needed.
void PaintWholeRow(const TurnedPainter& p, std::int64_t row_y, std::uint8_t* dst_row,
                   const TurnRow& row) {
  if (row.first_ink > row.last_ink) return;
  const std::int64_t first = p.x + row.start_x + row.first_ink;
  const std::int64_t lo = std::max<std::int64_t>(first, 0);
  const std::int64_t hi = std::min<std::int64_t>(p.x + row.start_x + row.last_ink, p.dst_width - 1);
  if (lo > hi) return;
  // Over black the ink is one value, and when that value is black itself
  // (black ink, or ink too faint to show) nothing there changes at all, so
  // nothing is painted or noted; where something lies below, the ink is
  // blended with it.
  const std::uint8_t* mask = p.turn->Mask(row);
  const Span below = NotBlack(p, row_y, lo, hi);
  const bool black_on_black = p.black_known && p.ink_on_black == 0;
  Span painted = black_on_black ? below : Span{static_cast<int>(lo), static_cast<int>(hi + 1)};
  if (painted.Empty()) return;
  if (p.drawn != nullptr) p.drawn->AddSpan(static_cast<int>(row_y), painted.left, painted.right);
  const auto on_black = [&](std::int64_t from, std::int64_t to) {
    if (from < to && !black_on_black) {
      p.ink_on_black_run(dst_row + from * p.bytes, to - from, mask, from - first, p.ink_on_black,
                         p.walk.rule);
    }
  };
  if (below.Empty()) {
    on_black(lo, hi + 1);
    return;
  }
  on_black(lo, below.left);
  p.ink_run(dst_row + below.left * p.bytes, below.Width(), mask, below.left - first, p.ink,
            p.walk.rule);
  on_black(below.right, hi + 1);
}

// Learns a row never seen before whole: the walk the row takes when nothing
// cuts it, from the draw's unclipped left edge on, however much of it lands
// on the surface. (u, v) is the row's source point at column g.min_x. A row
// whose walk ends where a coordinate that stands still runs out (after as
// many pixels as it has 1/65536ths left, which depends on where the walk
// starts) or that is too long to keep is left unknown.
void LearnWholeRow(const TurnedPainter& p, const TurnedRows& g, TurnRow& row, WideFixed u,
                   WideFixed v) {
  const WideFixed du = g.du;
  const WideFixed dv = g.dv;
  const WideFixed back = g.min_x - g.box_left;
  const WideFixed u0 = u - back * du;
  const WideFixed v0 = v - back * dv;
  const WideFixed skip =
      std::max(EntrySkip<WideFixed>(u0, du, g.ls, g.rs), EntrySkip<WideFixed>(v0, dv, g.ts, g.bs));
  const WideFixed um = u0 + skip * du;
  const WideFixed vm = v0 + skip * dv;
  const WideFixed start_x = g.box_left + skip - p.x;
  if (start_x <= TurnRow::kNotWhole || start_x > INT16_MAX) return;
  const bool outside =
      (du == 0 && (um < g.ls || um >= g.rs)) || (dv == 0 && (vm < g.ts || vm >= g.bs));
  const WideFixed steps_u = StepsLeft<WideFixed>(um, du, g.ls, g.rs);
  const WideFixed steps_v = StepsLeft<WideFixed>(vm, dv, g.ts, g.bs);
  const WideFixed count = std::min(steps_u, steps_v);
  if (outside || count < 1) {
    // No pixel of the row lands in the picture, wherever the draw stands.
    row.count = 0;
    row.first_ink = 0;
    row.last_ink = -1;
    row.start_x = static_cast<std::int16_t>(start_x);
    return;
  }
  if ((du == 0 && count == steps_u) || (dv == 0 && count == steps_v)) return;
  if (count > TurnRow::kMaxPixels) return;
  LearnRowOfFormat(p, row, static_cast<Fixed>(um), static_cast<Fixed>(vm),
                   static_cast<std::int64_t>(count));
  if (row.count == TurnRow::kNoRoom) return;
  row.start_x = static_cast<std::int16_t>(start_x);
}

template <typename Acc>
void DrawTurnedRows(const SurfaceView& dst, const TurnedRows& g, Acc u, Acc v,
                    const TurnedPainter& painter) {
  const int bytes = dst.format->bytes_per_pixel;
  const Acc du = g.du;
  const Acc dv = g.dv;
  const Acc room = g.dst_width - g.min_x;  // pixels from min_x to the right edge
  // Rows kept whole are painted from their masks, which needs one ink value.
  const bool whole_rows = painter.record_walk && painter.ink_run != nullptr;
  // Rows are remembered one after another: the records a few rows on are
  // fetched while this one is painted.
  constexpr std::int64_t kRowsAhead = 4;
  for (std::int64_t row = g.first_row; row < g.end_row; ++row, u -= g.bu, v += g.cv) {
    if (whole_rows) {
      if (const TurnRow* ahead = painter.turn->Row(row + kRowsAhead - painter.y)) {
        __builtin_prefetch(ahead);
        __builtin_prefetch(painter.turn->Mask(*ahead));
      }
      TurnRow* kept = painter.turn->Row(row - painter.y);
      if (kept != nullptr && kept->count == TurnRow::kUnknown) {
        LearnWholeRow(painter, g, *kept, u, v);
      }
      if (kept != nullptr && kept->Whole()) {
        PaintWholeRow(painter, row, RowPointer(dst, row), *kept);
        continue;
      }
    }
    const Acc skip = std::max(EntrySkip<Acc>(u, du, g.ls, g.rs), EntrySkip<Acc>(v, dv, g.ts, g.bs));
    if (skip >= room) continue;
    const Acc um = u + skip * du;
    const Acc vm = v + skip * dv;
    // A coordinate that does not move along the row is the same for all of its
    // pixels; outside the pattern it rules the whole row out.
    if (du == 0 && (um < g.ls || um >= g.rs)) continue;
    if (dv == 0 && (vm < g.ts || vm >= g.bs)) continue;
    const Acc count = std::min(
        {StepsLeft<Acc>(um, du, g.ls, g.rs), StepsLeft<Acc>(vm, dv, g.ts, g.bs), room - skip});
    if (count < 1) continue;
    const std::int64_t x = g.min_x + static_cast<std::int64_t>(skip);
    PaintTurnedRow(painter, row, x, RowPointer(dst, row) + static_cast<std::ptrdiff_t>(x) * bytes,
                   static_cast<std::int64_t>(count), static_cast<Fixed>(um),
                   static_cast<Fixed>(vm));
  }
}

// A rectangle in 64-bit coordinates, right and bottom exclusive.
struct Rect64 {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
};

// Bounding box of the four turned corners from the draw's (x, y), in
// extended precision: each corner relative to the pivot is truncated to whole
// pixels, turned, and the turned offset truncated again (before (x, y) is
// added, which makes the box the same wherever the draw lands).
TurnBox TurnedBox(std::int32_t width, std::int32_t height, double pivot_x, double pivot_y,
                  std::int32_t angle) {
  const long double cos_a = TurnCos(angle);
  const long double sin_a = TurnSin(angle);
  const long double pivot_dx = static_cast<long double>(width) * pivot_x;
  const long double pivot_dy = static_cast<long double>(height) * pivot_y;
  const std::int32_t corner_x[] = {0, width, 0, width};
  const std::int32_t corner_y[] = {0, 0, height, height};
  TurnBox box;
  for (int i = 0; i < 4; ++i) {
    const long double px = std::trunc(corner_x[i] - pivot_dx);
    const long double py = std::trunc(corner_y[i] - pivot_dy);
    const auto cx = static_cast<std::int64_t>(std::trunc(px * cos_a - py * sin_a));
    const auto cy = static_cast<std::int64_t>(std::trunc(px * sin_a + py * cos_a));
    box.left = i == 0 ? cx : std::min(box.left, cx);
    box.right = i == 0 ? cx : std::max(box.right, cx);
    box.top = i == 0 ? cy : std::min(box.top, cy);
    box.bottom = i == 0 ? cy : std::max(box.bottom, cy);
  }
  return box;
}

WideFixed WideAbs(WideFixed x) {
  return x < 0 ? -x : x;
}

}  // namespace

void FillSurface(const SurfaceView& dst, std::uint32_t raw) {
  if (dst.Empty()) return;
  switch (dst.format->bytes_per_pixel) {
    case kBytes32:
      FillRows<kBytes32>(dst, raw);
      break;
    case kBytes24:
      FillRows<kBytes24>(dst, raw);
      break;
    default:
      FillRows<kBytes16>(dst, raw);
      break;
  }
}

void ClearArea(const SurfaceView& dst, const Region& area) {
  if (dst.Empty()) return;
  const int bytes = dst.format->bytes_per_pixel;
  const int end = std::min(area.EndRow(), dst.height);
  for (int y = area.FirstRow(); y < end; ++y) {
    const Span span = area.Row(y);
    const int left = std::max(span.left, 0);
    const int right = std::min(span.right, dst.width);
    if (left < right) {
      std::memset(RowPointer(dst, y) + static_cast<std::ptrdiff_t>(left) * bytes, 0,
                  static_cast<std::size_t>(right - left) * bytes);
    }
  }
}

void StretchBlend(const SurfaceView& dst, const Rect& dst_rect, const Pattern& src,
                  std::int32_t alpha, const DrawNotes& notes) {
  const Prepared p = Prepare(dst, src, alpha);
  if (!p.drawable || dst_rect.Empty()) return;
  const std::int64_t left = dst_rect.left;
  const std::int64_t top = dst_rect.top;
  const std::int64_t width = std::int64_t{dst_rect.right} - left;
  const std::int64_t height = std::int64_t{dst_rect.bottom} - top;
  // Steps truncate, so i * fx stays below sw * 65536 for every i < width: a
  // row never reads past the pattern.
  const Fixed fx = FixedRatio(p.box.sw, width);
  const Fixed fy = FixedRatio(p.box.sh, height);

  // i and j count from the unclipped corner; clipping only narrows their ranges.
  const std::int64_t i_begin = std::max<std::int64_t>(0, -left);
  const std::int64_t i_end = std::min<std::int64_t>(width, dst.width - left);
  const std::int64_t j_begin = std::max<std::int64_t>(0, -top);
  const std::int64_t j_end = std::min<std::int64_t>(height, dst.height - top);
  if (i_begin >= i_end || j_begin >= j_end) return;

  const int bytes = dst.format->bytes_per_pixel;
  const std::ptrdiff_t dst_offset = static_cast<std::ptrdiff_t>(left + i_begin) * bytes;
  const std::ptrdiff_t src_offset = static_cast<std::ptrdiff_t>(p.box.sx) * bytes;
  const Fixed u_begin = i_begin * fx;
  for (std::int64_t j = j_begin; j < j_end; ++j) {
    const std::uint8_t* src_row =
        RowPointer(src.surface, p.box.sy + FixedFloor(j * fy)) + src_offset;
    p.spans.stretch(RowPointer(dst, top + j) + dst_offset, i_end - i_begin, src_row, u_begin, fx,
                    p.rule);
  }
  if (notes.drawn != nullptr) {
    notes.drawn->AddRect(Rect{static_cast<int>(left + i_begin), static_cast<int>(top + j_begin),
                              static_cast<int>(left + i_end), static_cast<int>(top + j_end)});
  }
}

void RotateBlend(const SurfaceView& dst, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, const Pattern& src, double pivot_x, double pivot_y,
                 std::int32_t angle, std::int32_t alpha, const DrawNotes& notes) {
  if (width == 0 || height == 0) return;
  if (!std::isfinite(pivot_x) || !std::isfinite(pivot_y) ||
      std::fabs(pivot_x) > kMaxPivotFraction || std::fabs(pivot_y) > kMaxPivotFraction) {
    return;
  }
  // A draw at opacity 0 or less paints nothing, but is prepared like one at 1
  // so that its turn is remembered (see below) before it returns.
  const Prepared p = Prepare(dst, src, std::max(alpha, 1));
  if (!p.drawable) return;

  // Bounding box of the four turned corners, from the cache when it keeps it.
  TurnBox offsets;
  const TurnBox* kept =
      p.turn_cache != nullptr ? p.turn_cache->Box(angle, width, height, pivot_x, pivot_y) : nullptr;
  if (kept != nullptr) {
    offsets = *kept;
  } else {
    offsets = TurnedBox(width, height, pivot_x, pivot_y, angle);
    if (p.turn_cache != nullptr)
      p.turn_cache->KeepBox(angle, width, height, pivot_x, pivot_y, offsets);
  }
  std::int64_t min_x = offsets.left + x;
  std::int64_t min_y = offsets.top + y;
  std::int64_t max_x = offsets.right + x;
  std::int64_t max_y = offsets.bottom + y;
  // The maxima are exclusive; the turn cache keeps this unclipped box.
  const Rect64 box{min_x, min_y, max_x, max_y};

  // Inverse steps: destination pixels back to pattern texels, turning by
  // -angle and scaling by pattern size over drawn size. Products are exact in
  // 64 bits; the divisions truncate toward zero.
  const std::int32_t back = NegatedAngle(angle);
  const Fixed c = FixedFromTurn(TurnCos(back));
  const Fixed s = FixedFromTurn(TurnSin(back));
  const PatternBox& b = p.box;
  TurnedRows g;
  g.du = b.sw * c / width;
  g.dv = b.sh * s / height;
  g.bu = b.sw * s / width;
  g.cv = b.sh * c / height;
  g.ls = FixedFromInt(b.sx);
  g.rs = FixedFromInt(b.sx + b.sw);
  g.ts = FixedFromInt(b.sy);
  g.bs = FixedFromInt(b.sy + b.sh);

  // Source point of a pixel dx right of and dy below the draw's (x, y). The
  // pivot terms are truncated to whole 1/65536ths; |sw * pivot * 65536| < 2^59
  // by the pivot limit.
  const auto pivot_fixed = [](std::int64_t size, double fraction) {
    return static_cast<Fixed>(std::trunc(static_cast<long double>(size) * fraction * kFixedOne));
  };
  const auto source_u = [&](WideFixed dx, WideFixed dy) {
    return pivot_fixed(b.sw, pivot_x) + dx * g.du - dy * g.bu + g.ls;
  };
  const auto source_v = [&](WideFixed dx, WideFixed dy) {
    return pivot_fixed(b.sh, pivot_y) + dx * g.dv + dy * g.cv + g.ts;
  };

  // The turn's record is made even when the draw paints nothing or nothing
  // of it lands on the surface, so that the memory for every turn is taken
  // during the first whole turn and never after.
  const TurnWalk walk{g.du,
                      g.dv,
                      g.bu,
                      g.cv,
                      source_u(box.left - x, box.top - y),
                      source_v(box.left - x, box.top - y),
                      box.left - x,
                      box.top - y};
  TurnRecord* const turn = p.turn_cache == nullptr
                               ? nullptr
                               : p.turn_cache->Record(angle, walk, box.top - y,
                                                      box.bottom - box.top, box.right - box.left);
  if (alpha <= 0) return;

  // Clipping to the surface happens here, once.
  min_x = std::max<std::int64_t>(min_x, 0);
  min_y = std::max<std::int64_t>(min_y, 0);
  max_x = std::min<std::int64_t>(max_x, dst.width);
  max_y = std::min<std::int64_t>(max_y, dst.height);
  if (max_x - min_x <= 0 || max_y - min_y <= 0) return;
  g.first_row = min_y;
  g.end_row = max_y;
  g.min_x = min_x;
  g.box_left = box.left;
  g.dst_width = dst.width;

  // Source point of the clipped box's top-left pixel.
  const WideFixed u0 = source_u(min_x - x, min_y - std::int64_t{y});
  const WideFixed v0 = source_v(min_x - x, min_y - std::int64_t{y});

  TurnedPainter painter;
  painter.walk.pixels = src.surface.pixels;
  painter.walk.pitch = src.surface.pitch;
  painter.walk.du = g.du;
  painter.walk.dv = g.dv;
  painter.walk.rule = p.rule;
  painter.span = p.spans.rotate;
  painter.bytes = dst.format->bytes_per_pixel;
  painter.colour_mask = dst.format->ColourMask();
  painter.drawn = notes.drawn;
  painter.black_known = notes.black_known;
  painter.not_black = notes.not_black;
  painter.dst_width = dst.width;
  if (turn != nullptr) {
    painter.x = x;
    painter.y = y;
    painter.turn = turn;
    painter.record_walk = turn->Walk() == walk;
    if (const std::optional<std::uint32_t> ink = p.turn_cache->UniformInk(); ink.has_value()) {
      painter.ink = *ink;
      painter.ink_run = p.spans.ink_run;
      painter.ink_on_black_run = p.spans.ink_on_black;
      painter.ink_on_black =
          alpha >= kOpaqueAlpha
              ? *ink
              : BlendOverBlack(dst.format->id, *ink, static_cast<std::uint32_t>(alpha));
    }
  }

  const WideFixed last_row = max_y - 1 - min_y;
  const WideFixed u_last = u0 - last_row * g.bu;
  const WideFixed v_last = v0 + last_row * g.cv;
  const bool narrow =
      std::max({std::abs(g.du), std::abs(g.dv), std::abs(g.bu), std::abs(g.cv)}) <=
          kNarrowStepLimit &&
      std::max({WideAbs(u0), WideAbs(v0), WideAbs(u_last), WideAbs(v_last)}) <= kNarrowStartLimit;
  if (narrow) {
    DrawTurnedRows<std::int64_t>(dst, g, static_cast<std::int64_t>(u0),
                                 static_cast<std::int64_t>(v0), painter);
  } else {
    DrawTurnedRows<WideFixed>(dst, g, u0, v0, painter);
  }
}

void UseSpanEngine(SpanEngine engine) {
  g_span_engine = engine;
}

bool VectorSpansAvailable() {
  return ProcessorHasVectorSpans();
}

}  // namespace abc::scene

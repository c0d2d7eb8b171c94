// The span routines for remembered runs on x86-64 processors with AVX2,
// eight or sixteen pixels at once. They give the same pixels as the portable
// ones, and are used only where the processor has the instructions.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/pixel_format.h"
#include "scene/pixel_rules.h"
#include "scene/portable_spans.h"
#include "scene/span_routines.h"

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

namespace abc::scene::detail {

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

inline constexpr int kRed8888 = 16;
inline constexpr int kGreen8888 = 8;
inline constexpr int kBlue8888 = 0;
inline constexpr int kChannelBits8888 = 8;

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
// blue (s * a + d * (256 - a)) >> 8, the same sums as Blend (pixel_rules.h);
// no half exceeds 65280, so nothing carries across. Green is the red rule on
// its own.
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
inline constexpr int kWideBlockPixels = 16;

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

inline bool ProcessorHasVectorSpans() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
inline bool ProcessorHasVectorSpans() {
  return false;
}
#endif

}  // namespace abc::scene::detail

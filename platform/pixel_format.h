// Desktop pixel formats, described as data.
//
// A pixel is a little-endian integer of 2, 3 or 4 bytes. Each colour channel
// is a contiguous run of bits inside it; bits that belong to no channel are
// "padding" (the top byte of xrgb8888, the top bit of rgb555). Drawing code
// never branches on the format inside a pixel loop: it picks a routine
// templated on the byte width once per draw and reads the masks from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace abc {

enum class PixelFormatId : std::uint8_t { kXrgb8888, kRgb888, kRgb565, kRgb555 };

struct ChannelLayout {
  std::uint32_t mask;  // bits of the channel inside the raw pixel
  int shift;           // position of the channel's lowest bit
  int bits;            // width of the channel
};

struct PixelFormat {
  PixelFormatId id;
  std::string_view name;  // as the frame exporter's --format spells it
  int bits_per_pixel;     // 15 for rgb555: the colour depth, not the storage width
  int bytes_per_pixel;
  ChannelLayout red;
  ChannelLayout green;
  ChannelLayout blue;

  constexpr std::uint32_t ColourMask() const { return red.mask | green.mask | blue.mask; }
  // Every bit a pixel of this format can hold (2, 3 or 4 bytes).
  constexpr std::uint32_t StorageMask() const {
    return bytes_per_pixel == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes_per_pixel)) - 1u;
  }
};

inline constexpr PixelFormat kXrgb8888{
    PixelFormatId::kXrgb8888, "xrgb8888",       32, 4, {0xFF0000u, 16, 8},
    {0x00FF00u, 8, 8},        {0x0000FFu, 0, 8}};
inline constexpr PixelFormat kRgb888{
    PixelFormatId::kRgb888, "rgb888",         24, 3, {0xFF0000u, 16, 8},
    {0x00FF00u, 8, 8},      {0x0000FFu, 0, 8}};
inline constexpr PixelFormat kRgb565{
    PixelFormatId::kRgb565, "rgb565", 16, 2, {0xF800u, 11, 5}, {0x07E0u, 5, 6}, {0x001Fu, 0, 5}};
inline constexpr PixelFormat kRgb555{
    PixelFormatId::kRgb555, "rgb555", 15, 2, {0x7C00u, 10, 5}, {0x03E0u, 5, 5}, {0x001Fu, 0, 5}};

inline constexpr const PixelFormat* kAllPixelFormats[] = {&kXrgb8888, &kRgb888, &kRgb565, &kRgb555};

const PixelFormat& PixelFormatFor(PixelFormatId id);
std::optional<PixelFormatId> PixelFormatByName(std::string_view name);

// Narrows an 8-bit channel value to the channel's width by dropping low bits,
// the same conversion for picture pixels and for colour keys, so that a
// picture pixel of the key colour equals the key exactly.
constexpr std::uint32_t NarrowChannel(const ChannelLayout& c, std::uint32_t value8) {
  return ((value8 >> (8 - c.bits)) << c.shift) & c.mask;
}

// Widens a channel of a raw pixel to 8 bits by shifting its bits to the top of
// the byte; the low bits are 0 (no bit replication).
constexpr std::uint32_t WidenChannel(const ChannelLayout& c, std::uint32_t raw) {
  return ((raw & c.mask) >> c.shift) << (8 - c.bits);
}

// Converts an RGB colour to the raw pixel value of the format; padding bits are 0.
constexpr std::uint32_t PackRgb(const PixelFormat& f, std::uint8_t r, std::uint8_t g,
                                std::uint8_t b) {
  return NarrowChannel(f.red, r) | NarrowChannel(f.green, g) | NarrowChannel(f.blue, b);
}

// A colour as stored in window descriptions: 0x00BBGGRR.
constexpr std::uint32_t PackColorRef(const PixelFormat& f, std::uint32_t bgr) {
  return PackRgb(f, bgr & 0xFFu, (bgr >> 8) & 0xFFu, (bgr >> 16) & 0xFFu);
}

}  // namespace abc

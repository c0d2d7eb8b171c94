/*
 * Decodes a serialized bitmap record into top-down 32-bit colour pixels. A bounds-checked cursor
 * hands out consecutive slices of the input, so every header field has to be read in stored order,
 * including those whose value is dropped. Header values are checked before they size anything;
 * then the colour table and the rows are taken and expanded pixel by pixel. Bytes after the last
 * row are ignored.
 */
#include "scene/dib.h"

#include <string_view>

#include "platform/errors.h"

namespace abc::scene {

namespace {

constexpr const char* kInvalid = "DIB is invalid";
constexpr const char* kReadError = "Erreur de lecture du flux";
constexpr std::string_view kClassName = "TDIB";

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> Take(std::size_t count) {
    // `pos_` never passes the end, so the subtraction cannot wrap, whereas `pos_ + count` could
    // overflow. A refused take leaves the position unchanged.
    if (count > bytes_.size() - pos_) throw EReadError(kReadError);
    const auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
  }
  // Least significant byte first: 28 00 00 00 in hex reads as 40.
  std::uint32_t U32() {
    const auto b = Take(4);
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint16_t U16() {
    const auto b = Take(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::size_t Left() const { return bytes_.size() - pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

TDIB ReadPictureRecord(std::span<const std::uint8_t> record) {
  Reader in(record);
  const std::size_t name_length = in.Take(1)[0];
  const auto name = in.Take(name_length);
  if (std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) != kClassName) {
    throw EInvalidGraphic(kInvalid);
  }
  if (in.U32() != DibLimits::kHeaderSize) throw EInvalidGraphic(kInvalid);
  TDIB dib;
  const std::int32_t width = in.I32();
  const std::int32_t height = in.I32();
  in.U16();  // planes: any value is accepted
  dib.bits_per_pixel = in.U16();
  const std::uint32_t compression = in.U32();
  in.U32();  // image size: the rows' size follows from the other fields
  in.U32();  // horizontal resolution
  in.U32();  // vertical resolution
  const std::uint32_t colours_used = in.U32();
  in.U32();  // colours important

  const int bpp = dib.bits_per_pixel;
  if (bpp != 1 && bpp != 8 && bpp != 24) throw EInvalidGraphic(kInvalid);
  if (compression != 0) throw EInvalidGraphic(kInvalid);
  // INT32_MIN is refused because the negation below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) throw EInvalidGraphic(kInvalid);
  const bool bottom_up = height > 0;
  dib.width = width;
  dib.height = bottom_up ? height : -height;
  // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  if (std::int64_t{dib.width} * dib.height > DibLimits::kMaxPixels) throw EInvalidGraphic(kInvalid);

  // Colour table: the colours-used count, or 2^depth at 8 bits and below.
  std::uint32_t colours = colours_used;
  // A count of 0 means 2 entries at 1 bit and 256 at 8 bits. At 24 bits it stays 0, but a nonzero
  // count there still has its table read, since the rows come after it.
  if (colours == 0 && bpp <= 8) colours = 1u << bpp;
  if (colours > DibLimits::kMaxColours) throw EInvalidGraphic(kInvalid);
  const auto table = in.Take(std::size_t{colours} * 4);
  dib.palette.resize(colours);
  for (std::uint32_t i = 0; i < colours; ++i) {
    const auto* e = &table[i * 4];
    // Entries are stored blue, green, red, then a fourth byte that is dropped.
    dib.palette[i] = (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
  }

  // Rows are filled to 32 bits; the whole pixel block must be there before
  // any pixel memory is allocated.
  const std::size_t row_bytes = ((static_cast<std::size_t>(dib.width) * bpp + 31) / 32) * 4;
  // For 3 pixels at 24 bits, `row_bytes` is (72 + 31) / 32 = 3 words, or 12 bytes: 9 of pixels and
  // 3 of filling.
  const std::size_t rows_bytes = row_bytes * static_cast<std::size_t>(dib.height);
  if (rows_bytes > in.Left()) throw EReadError(kReadError);
  const auto rows = in.Take(rows_bytes);

  dib.pixels.resize(static_cast<std::size_t>(dib.width) * dib.height);
  for (int y = 0; y < dib.height; ++y) {
    // With 3 bottom-up rows, output row 0 comes from stored row 2.
    const int stored = bottom_up ? dib.height - 1 - y : y;
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(stored) * row_bytes;
    std::uint32_t* out = &dib.pixels[static_cast<std::size_t>(y) * dib.width];
    for (int x = 0; x < dib.width; ++x) {
      std::uint32_t rgb = 0;
      // Only 24-bit rows hold colours; the others hold table indices. At 1 bit, x = 10 is in byte
      // 1, shifted right by 5.
      if (bpp == 24) {
        const std::uint8_t* p = row + x * 3;
        rgb = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      } else {
        // The leftmost pixel is in the most significant bits of a byte.
        const std::uint32_t index = bpp == 8 ? row[x] : (row[x >> 3] >> (7 - (x & 7))) & 1u;
        // An index past a short colour table shows black.
        rgb = index < colours ? dib.palette[index] : 0;
      }
      out[x] = rgb;
    }
  }
  return dib;
}

}  // namespace abc::scene

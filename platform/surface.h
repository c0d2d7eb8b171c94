// A surface is pixels, width, height and pitch, in one of the desktop formats.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/geometry.h"
#include "platform/pixel_format.h"

namespace abc {

// A non-owning view of pixel memory. Rows are `pitch` bytes apart; the view
// does not know who owns the memory (a Surface, a window's frame buffer).
struct SurfaceView {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes from one row to the next
  const PixelFormat* format = &kXrgb8888;

  std::uint8_t* Row(int y) const {
    assert(pixels != nullptr && y >= 0 && y < height);
    return pixels + static_cast<std::ptrdiff_t>(y) * pitch;
  }
  bool Empty() const { return width <= 0 || height <= 0 || pixels == nullptr; }
  // The rectangle of all the view's pixels.
  Rect Whole() const { return Rect{0, 0, width, height}; }
};

// The part of `surface` inside `rect`, as a view of its own; `rect` must lie
// within the surface.
inline SurfaceView SubView(const SurfaceView& surface, const Rect& rect) {
  SurfaceView part = surface;
  part.pixels = surface.Row(rect.top) + rect.left * surface.format->bytes_per_pixel;
  part.width = rect.Width();
  part.height = rect.Height();
  return part;
}

// Reads and writes one raw pixel of `bytes` bytes (little-endian).
template <int kBytes>
inline std::uint32_t LoadPixel(const std::uint8_t* p) {
  if constexpr (kBytes == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  } else if constexpr (kBytes == 3) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
  } else {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
}

template <int kBytes>
inline void StorePixel(std::uint8_t* p, std::uint32_t v) {
  if constexpr (kBytes == 4) {
    std::memcpy(p, &v, 4);
  } else if constexpr (kBytes == 3) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
  } else {
    const auto v16 = static_cast<std::uint16_t>(v);
    std::memcpy(p, &v16, 2);
  }
}

// Calls `routine` with the pixel size of `format` as a compile-time constant
// (std::integral_constant<int, 4>, 3 or 2): where a routine templated on the
// pixel size is picked, once, outside its pixel loops.
template <class Routine>
decltype(auto) WithPixelSize(const PixelFormat& format, Routine&& routine) {
  switch (format.bytes_per_pixel) {
    case 4:
      return routine(std::integral_constant<int, 4>{});
    case 3:
      return routine(std::integral_constant<int, 3>{});
    default:
      return routine(std::integral_constant<int, 2>{});
  }
}

std::uint32_t ReadPixel(const SurfaceView& s, int x, int y);
void WritePixel(const SurfaceView& s, int x, int y, std::uint32_t raw);
// Fills the part of `rect` inside the surface with one raw value, cut to the
// format's pixel size; the padding at the end of each row is left alone.
void FillRect(const SurfaceView& s, Rect rect, std::uint32_t raw);

// Pixel memory owned by the surface itself, rows padded to 4 bytes.
class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, const PixelFormat& format);

  SurfaceView View() { return view_; }
  SurfaceView View() const { return view_; }  // drawing sources are read through the same view
  int Width() const { return view_.width; }
  int Height() const { return view_.height; }
  const PixelFormat& Format() const { return *view_.format; }
  std::size_t ByteSize() const { return storage_.size(); }

 private:
  std::vector<std::uint8_t> storage_;
  SurfaceView view_;
};

}  // namespace abc

/*
 * Converts surfaces to packed 8-bit RGB and moves such images to and from PNG files through
 * libpng. The write path uses libpng's low-level row calls, whose errors arrive by longjmp; the
 * read path uses its simplified png_image calls, which return a status. Both keep rows top first
 * with no padding.
 */
#include "tools/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace abc::tools {

RgbImage ToRgb(const SurfaceView& pixels) {
  RgbImage image;
  image.width = pixels.width;
  image.height = pixels.height;
  image.rgb.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 3);
  const PixelFormat& f = *pixels.format;
  // Runs on across rows without a reset, so the loops must stay row by row, left to right: at
  // width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
  std::size_t at = 0;
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t raw = ReadPixel(pixels, x, y);
      image.rgb[at++] = static_cast<std::uint8_t>(WidenChannel(f.red, raw));
      image.rgb[at++] = static_cast<std::uint8_t>(WidenChannel(f.green, raw));
      image.rgb[at++] = static_cast<std::uint8_t>(WidenChannel(f.blue, raw));
    }
  }
  return image;
}

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // A libpng error in the calls below jumps back here with a nonzero value, so this one branch
  // cleans up for them too. The null test comes first because png_jmpbuf needs a valid png.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot encode " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, &image.rgb[static_cast<std::size_t>(y) * image.width * 3]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, path.c_str())) {
    error = "cannot read " + path;
    return false;
  }
  // Must precede PNG_IMAGE_SIZE, which derives the byte count from the format; libpng converts
  // other colour types to it.
  reader.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  image.rgb.resize(PNG_IMAGE_SIZE(reader));
  // Stride 0 means tightly packed rows, the layout WritePng indexes.
  if (!png_image_finish_read(&reader, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&reader);
    error = "cannot decode " + path;
    return false;
  }
  return true;
}

}  // namespace abc::tools

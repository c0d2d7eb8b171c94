// Writes pixels as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace abc::tools {

// 8-bit RGB, three bytes a pixel, rows top first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Each channel of a raw pixel is widened by shifting its bits to the top of
// the byte (low bits 0).
RgbImage ToRgb(const SurfaceView& pixels);

// Returns false (and says why in `error`) when the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

}  // namespace abc::tools

// The picture record reader.
//
// A record is a one-byte class-name length, the class name "TDIB", a 40-byte
// bitmap information header, a colour table for depths of 8 bits or less,
// and the pixel rows, each filled to a multiple of 32 bits. Positive heights
// store the bottom row first. Records come from the program's own assets, but
// the reader treats them as untrusted bytes: every size is checked against
// what the record holds before anything is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace abc::scene {

struct TDIB {
  std::int32_t width = 0;
  std::int32_t height = 0;  // magnitude; rows are kept top row first
  int bits_per_pixel = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::vector<std::uint32_t> pixels;   // 0x00RRGGBB, width * height, top row first
};

struct DibLimits {
  static constexpr std::uint32_t kHeaderSize = 40;
  static constexpr std::uint32_t kMaxColours = 256;
  // Far above what the piece needs; keeps a hostile header from asking for
  // gigabytes.
  static constexpr std::int64_t kMaxPixels = 16 * 1024 * 1024;
};

// Reads one record. Throws EInvalidGraphic ("DIB is invalid") for layouts the
// reader does not know and EReadError ("Erreur de lecture du flux") for a
// record shorter than its header announces.
TDIB ReadPictureRecord(std::span<const std::uint8_t> record);

}  // namespace abc::scene

// Feeds arbitrary bytes to the picture record reader. A record either reads,
// giving a picture whose sizes agree with its pixels, or fails with one of
// the two errors the reader is allowed to raise; anything else (another
// exception, a crash, a read past the input, a huge allocation) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/errors.h"
#include "scene/dib.h"

namespace {

constexpr std::string_view kInvalid = "DIB is invalid";
constexpr std::string_view kReadError = "Erreur de lecture du flux";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const abc::scene::TDIB dib = abc::scene::ReadPictureRecord(std::span(data, size));
    const auto expected =
        static_cast<std::size_t>(dib.width) * static_cast<std::size_t>(dib.height);
    if (dib.width <= 0 || dib.height <= 0 || dib.pixels.size() != expected ||
        dib.palette.size() > abc::scene::DibLimits::kMaxColours) {
      std::abort();
    }
  } catch (const abc::EInvalidGraphic& error) {
    if (error.what() != kInvalid) std::abort();
  } catch (const abc::EReadError& error) {
    if (error.what() != kReadError) std::abort();
  }
  return 0;
}

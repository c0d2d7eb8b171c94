/*
 * Looks up pixel formats in kAllPixelFormats by id or exact name.
 */
#include "platform/pixel_format.h"

namespace abc {

const PixelFormat& PixelFormatFor(PixelFormatId id) {
  for (const PixelFormat* f : kAllPixelFormats) {
    if (f->id == id) return *f;
  }
  // The returned reference stays valid for an unlisted id too.
  return kXrgb8888;
}

std::optional<PixelFormatId> PixelFormatByName(std::string_view name) {
  for (const PixelFormat* f : kAllPixelFormats) {
    if (f->name == name) return f->id;
  }
  return std::nullopt;
}

}  // namespace abc

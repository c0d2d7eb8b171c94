/*
 * Opens each pair of family and height at most once and hands out pointers to fonts the cache
 * keeps owning, so a pointer is valid only while the cache lives.
 */
#include "platform/text/font_cache.h"

#include <cstdio>

#include "platform/text/font.h"

namespace abc {

FontCache::FontCache(std::string program_title) : program_title_(std::move(program_title)) {}

FontCache::~FontCache() = default;

const Font* FontCache::Find(std::string_view family, int pixel_height) {
  const std::string key = std::string(family) + "/" + std::to_string(pixel_height);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  auto font = Font::Open(family, pixel_height);
  if (font == nullptr && !warning_given_) {
    warning_given_ = true;
    std::fprintf(stderr, "%s: no font found for \"%.*s\"; texts are left out\n",
                 program_title_.c_str(), static_cast<int>(family.size()), family.data());
  }
  const Font* raw = font.get();
  // A null result is stored too, so a failed lookup is not repeated for the same key.
  fonts_.emplace(key, std::move(font));
  return raw;
}

}  // namespace abc

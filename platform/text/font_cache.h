// The fonts the controls use, each resolved once and shared.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace abc {

class Font;

class FontCache {
 public:
  // `program_title` names the program in the one warning the cache gives.
  explicit FontCache(std::string program_title);
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font for `family` at a character height of `pixel_height` pixels;
  // nullptr when no face can be found, which is said once on stderr (the
  // texts are then left out, and the program goes on).
  const Font* Find(std::string_view family, int pixel_height);

 private:
  std::string program_title_;
  std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;
  bool warning_given_ = false;
};

}  // namespace abc

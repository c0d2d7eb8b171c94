// Files built into the program: the window descriptions, the picture records
// and the icon. The program reads no files at run time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace abc::assets {

// The bytes of the built-in file `name` (for instance "a.rec" or
// "Fenetre.form"); empty when there is no such file.
std::span<const std::uint8_t> Find(std::string_view name);

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace abc::assets

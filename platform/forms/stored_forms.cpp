#include "platform/forms/stored_forms.h"

#include <map>
#include <string>

#include "assets/assets.h"
#include "platform/errors.h"

namespace abc {

const ObjectDescription& StoredFormDescription(std::string_view form_name) {
  static std::map<std::string, ObjectDescription, std::less<>> cache;
  if (auto it = cache.find(form_name); it != cache.end()) return it->second;
  const auto bytes = assets::Find(std::string(form_name) + ".form");
  if (bytes.empty()) {
    throw EFormDescriptionError("no stored description for " + std::string(form_name));
  }
  return cache.emplace(std::string(form_name), ParseFormDescription(assets::AsText(bytes)))
      .first->second;
}

}  // namespace abc

/*
 * Serves parsed window descriptions from one cache keyed by class name, parsing the built-in
 * ".form" text at the first request for a name.
 */
#include "platform/forms/stored_forms.h"

#include <map>
#include <string>

#include "assets/assets.h"
#include "platform/errors.h"

namespace abc {

namespace {

using DescriptionCache = std::map<std::string, ObjectDescription, std::less<>>;

DescriptionCache& Cache() {
  static DescriptionCache cache;
  return cache;
}

}  // namespace

const ObjectDescription& StoredFormDescription(std::string_view form_name) {
  DescriptionCache& cache = Cache();
  if (auto it = cache.find(form_name); it != cache.end()) return it->second;
  const auto bytes = assets::Find(std::string(form_name) + ".form");
  if (bytes.empty()) {
    throw EFormDescriptionError("no stored description for " + std::string(form_name));
  }
  // References into a std::map survive later insertions, so the result stays good until this very
  // name is replaced or restored.
  return cache.emplace(std::string(form_name), ParseFormDescription(assets::AsText(bytes)))
      .first->second;
}

// The text is parsed before the cache is touched: if parsing throws, the former entry stays.
void ReplaceStoredFormDescription(std::string_view form_name, std::string_view text) {
  Cache().insert_or_assign(std::string(form_name), ParseFormDescription(text));
}

void RestoreStoredFormDescription(std::string_view form_name) {
  // The stored description is parsed again at its next use.
  DescriptionCache& cache = Cache();
  if (auto it = cache.find(form_name); it != cache.end()) cache.erase(it);
}

}  // namespace abc

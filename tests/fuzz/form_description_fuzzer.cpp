// Feeds arbitrary text to the window description parser. A description
// either parses or fails with EFormDescriptionError; the typed readers are
// then asked for every property of every object, each either answering or
// failing with the same error. Anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/errors.h"
#include "platform/forms/form_description.h"
#include "platform/forms/stored_forms.h"

namespace {

// Bounds the walk on deeply nested input; the parser bounds the depth too.
constexpr int kMaxWalkDepth = 64;

template <class Read>
void Ask(Read read) {
  try {
    read();
  } catch (const abc::EFormDescriptionError&) {
  }
}

void Walk(const abc::ObjectDescription& object, int depth) {
  if (depth > kMaxWalkDepth) return;
  for (const abc::Property& p : object.properties) {
    Ask([&] { return object.Integer(p.name, 0); });
    Ask([&] { return object.Boolean(p.name, false); });
    Ask([&] { return object.String(p.name, ""); });
    Ask([&] { return object.Identifier(p.name, ""); });
    Ask([&] { return object.SetContains(p.name, "doCenter"); });
    Ask([&] { return object.Colour(p.name, 0); });
  }
  for (const abc::ObjectDescription& child : object.children) {
    (void)object.Child(child.name);
    Walk(child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const abc::ObjectDescription root = abc::ParseFormDescription(text);
    Walk(root, 0);
  } catch (const abc::EFormDescriptionError&) {
  }
  return 0;
}

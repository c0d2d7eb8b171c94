// Decodes arbitrary bytes as UTF-8 the way the text renderer walks a line.
// Each call must consume between one and four bytes, never step past the
// end, and give either a Unicode scalar value or U+FFFD. Every value other
// than the replacement must re-encode to exactly the bytes it was read from,
// so a valid sequence is never misread and a malformed one never passes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/font.h"
#include "platform/text/layout.h"
#include "platform/text/utf8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastScalar = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr std::size_t kMaxSequence = 4;

// Encodes a scalar value back into UTF-8.
void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string reencoded;
  bool replaced = false;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t before = offset;
    const char32_t c = abc::NextCodePoint(text, offset);
    if (offset <= before || offset > text.size() || offset - before > kMaxSequence) std::abort();
    if (c > kLastScalar || (c >= kFirstSurrogate && c <= kLastSurrogate)) std::abort();
    // A decoded value re-encodes to exactly the bytes it came from, unless
    // it is the replacement for a malformed sequence.
    const std::size_t mark = reencoded.size();
    Encode(c, reencoded);
    if (reencoded.compare(mark, std::string::npos, text.substr(before, offset - before)) != 0) {
      if (c != kReplacement) std::abort();
      replaced = true;
    }
  }
  if (!replaced && reencoded != text) std::abort();
  return 0;
}

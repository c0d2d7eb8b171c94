// UTF-8 decoding for the texts the program draws.
#pragma once

#include <cstddef>
#include <string_view>

namespace abc {

// Decodes the code point that starts at byte `offset` of `utf8` (which must be
// less than utf8.size()) and moves `offset` past it. A malformed sequence gives
// U+FFFD and consumes its longest valid-looking prefix, at least one byte, so
// every byte of the input is consumed exactly once: overlong forms, surrogates,
// values above U+10FFFF, stray continuation bytes and sequences cut short by the
// end of the text are all replaced, never read past.
char32_t NextCodePoint(std::string_view utf8, std::size_t& offset);

}  // namespace abc

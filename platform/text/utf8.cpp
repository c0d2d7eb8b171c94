/*
 * Decodes UTF-8 one code point at a time, with the caller's offset as the only state carried
 * between calls. The lead byte fixes the sequence length, the first payload bits and the range
 * allowed for the second byte; one loop then checks and folds in the continuation bytes. Because
 * the second byte's range already rules out bad values, the finished code point needs no check of
 * its own.
 */
#include "platform/text/utf8.h"

namespace abc {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// UTF-8 byte classes.
constexpr unsigned kAsciiLimit = 0x80;        // bytes below are one-byte sequences
constexpr unsigned kTwoByteLeadFirst = 0xC2;  // 0xC0 and 0xC1 only start overlong forms
constexpr unsigned kThreeByteLeadFirst = 0xE0;
constexpr unsigned kFourByteLeadFirst = 0xF0;
constexpr unsigned kFourByteLeadLast = 0xF4;  // higher leads encode values above U+10FFFF
constexpr unsigned kContinuationFirst = 0x80;
constexpr unsigned kContinuationLast = 0xBF;
constexpr unsigned kContinuationPayloadMask = 0x3F;
constexpr int kContinuationPayloadBits = 6;
constexpr unsigned kTwoBytePayloadMask = 0x1F;
constexpr unsigned kThreeBytePayloadMask = 0x0F;
constexpr unsigned kFourBytePayloadMask = 0x07;
// Narrower ranges for the byte after some leads: they rule out overlong
// three-byte (after 0xE0) and four-byte (after 0xF0) forms, the surrogates
// (after 0xED) and values above U+10FFFF (after 0xF4).
constexpr unsigned kOverlongThreeByteLead = 0xE0;
constexpr unsigned kOverlongThreeByteSecondFirst = 0xA0;
constexpr unsigned kSurrogateLead = 0xED;
constexpr unsigned kSurrogateSecondLast = 0x9F;
constexpr unsigned kOverlongFourByteLead = 0xF0;
constexpr unsigned kOverlongFourByteSecondFirst = 0x90;
constexpr unsigned kBeyondUnicodeLead = 0xF4;
constexpr unsigned kBeyondUnicodeSecondLast = 0x8F;

}  // namespace

char32_t NextCodePoint(std::string_view utf8, std::size_t& offset) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and miss every
  // range below.
  const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned lead = byte_at(offset);
  if (lead < kAsciiLimit) {
    ++offset;
    return lead;
  }
  int length = 0;
  char32_t code_point = 0;
  unsigned second_first = kContinuationFirst;
  unsigned second_last = kContinuationLast;
  if (lead >= kTwoByteLeadFirst && lead < kThreeByteLeadFirst) {
    length = 2;
    code_point = lead & kTwoBytePayloadMask;
  } else if (lead >= kThreeByteLeadFirst && lead < kFourByteLeadFirst) {
    length = 3;
    code_point = lead & kThreeBytePayloadMask;
    // For example, 0xE0 0x9F 0xBF would give 0x7FF, which fits in two bytes.
    if (lead == kOverlongThreeByteLead) second_first = kOverlongThreeByteSecondFirst;
    if (lead == kSurrogateLead) second_last = kSurrogateSecondLast;
  } else if (lead >= kFourByteLeadFirst && lead <= kFourByteLeadLast) {
    length = 4;
    code_point = lead & kFourBytePayloadMask;
    if (lead == kOverlongFourByteLead) second_first = kOverlongFourByteSecondFirst;
    if (lead == kBeyondUnicodeLead) second_last = kBeyondUnicodeSecondLast;
  } else {
    // A stray continuation byte or an impossible lead: one byte is consumed so that the caller's
    // loop advances.
    ++offset;
    return kReplacementCharacter;
  }
  std::size_t next = offset + 1;
  unsigned first = second_first;
  unsigned last = second_last;
  for (int k = 1; k < length; ++k, ++next) {
    // The size test comes first, so byte_at stays within the text. The offending byte is not
    // consumed and the next call decodes it afresh: 0xE2 0x41 gives U+FFFD, then 'A'.
    if (next >= utf8.size() || byte_at(next) < first || byte_at(next) > last) {
      offset = next;
      return kReplacementCharacter;
    }
    // The bytes 0xE2 0x82 0xAC build up as 0x2, 0x82, 0x20AC.
    code_point =
        (code_point << kContinuationPayloadBits) | (byte_at(next) & kContinuationPayloadMask);
    first = kContinuationFirst;
    last = kContinuationLast;
  }
  offset = next;
  return code_point;
}

}  // namespace abc

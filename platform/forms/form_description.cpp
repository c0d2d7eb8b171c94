/*
 * Turns the text of a window description into a tree of ObjectDescription values and answers typed
 * lookups on that tree. One cursor moves forward through the text line by line; an object header
 * starts a recursive body that gathers properties and children up to its own 'end', so nesting in
 * the text becomes nesting in the tree. A parse error throws, so the caller gets a whole tree or
 * none. The readers search by exact name on each call and fall back only when the property is
 * absent.
 */
#include "platform/forms/form_description.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "platform/errors.h"

namespace abc {

namespace {

bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
// The dot is allowed after the first character, so Font.Height is taken as one name and not as a
// path.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Serves one parse: pos_ never moves back. The views it hands around point into the caller's text,
// which must outlive it; what goes into the tree is copied into strings.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ObjectDescription ParseRoot() {
    if (text_.size() > FormDescriptionLimits::kMaxBytes) Fail("description too large");
    std::string_view line;
    while (NextLine(line)) {
      ObjectDescription root;
      if (!ParseObjectHeader(line, root)) Fail("expected 'object Name: Class'");
      ParseBody(root, 1);
      while (NextLine(line)) Fail("text after the last 'end'");
      return root;
    }
    Fail("empty description");
  }

 private:
  // The number is that of the last line read, with blank and comment lines counted; for a missing
  // 'end' it is the last line of the text.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EFormDescriptionError("window description, line " + std::to_string(line_number_) + ": " +
                                what);
  }

  // Returns the next line that is neither blank nor a comment, trimmed.
  bool NextLine(std::string_view& line) {
    while (pos_ < text_.size()) {
      const auto end = text_.find('\n', pos_);
      const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
      line = text_.substr(pos_, stop - pos_);
      // When the last line has no newline this goes one past the end of the text, which the loop's
      // condition treats as finished.
      pos_ = stop + 1;
      ++line_number_;
      // Measured before trimming, so indentation and comments count towards the limit.
      if (line.size() > FormDescriptionLimits::kMaxLineLength) Fail("line too long");
      line = Trim(line);
      if (!line.empty() && line.front() != '#') return true;
    }
    return false;
  }

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  }

  // Cuts the name off the front of s and leaves the rest for the caller: "Font.Height = 12" gives
  // Font.Height and leaves " = 12".
  std::string_view TakeName(std::string_view& s) {
    s = Trim(s);
    if (s.empty() || !IsNameStart(s.front())) Fail("expected a name");
    std::size_t n = 1;
    while (n < s.size() && IsNameChar(s[n])) ++n;
    const std::string_view name = s.substr(0, n);
    s.remove_prefix(n);
    return name;
  }

  // False means only that the line does not start with "object ", and the caller then reads it as
  // a property. Past that prefix, a malformed header throws. The line is passed by value, so the
  // caller's view is unchanged.
  bool ParseObjectHeader(std::string_view line, ObjectDescription& object) {
    constexpr std::string_view kObject = "object ";
    if (line.substr(0, kObject.size()) != kObject) return false;
    line.remove_prefix(kObject.size());
    object.name = TakeName(line);
    line = Trim(line);
    if (line.empty() || line.front() != ':') Fail("expected ':' after the object's name");
    line.remove_prefix(1);
    object.class_name = TakeName(line);
    if (!Trim(line).empty()) Fail("unexpected text after the class name");
    return true;
  }

  void ParseBody(ObjectDescription& object, int depth) {
    // The root is at depth 1, so sixteen levels pass and a seventeenth fails. This also bounds the
    // recursion.
    if (depth > FormDescriptionLimits::kMaxDepth) Fail("objects nested too deeply");
    std::string_view line;
    while (NextLine(line)) {
      if (line == "end") return;
      ObjectDescription child;
      if (ParseObjectHeader(line, child)) {
        ParseBody(child, depth + 1);
        object.children.push_back(std::move(child));
        continue;
      }
      Property property;
      property.name = TakeName(line);
      line = Trim(line);
      if (line.empty() || line.front() != '=') Fail("expected '=' after the property's name");
      line.remove_prefix(1);
      property.value = ParseValue(Trim(line));
      object.properties.push_back(std::move(property));
    }
    Fail("missing 'end'");
  }

  std::string ParseQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '\'') Fail("expected a quoted string");
    std::string out;
    std::size_t i = 1;
    for (;;) {
      if (i >= s.size()) Fail("unterminated string");
      if (s[i] == '\'') {
        // Two quotes in a row stand for one: 'a''b' yields a'b. A quote with no other quote right
        // after it closes the string.
        if (i + 1 < s.size() && s[i + 1] == '\'') {
          out.push_back('\'');
          i += 2;
          continue;
        }
        s.remove_prefix(i + 1);
        return out;
      }
      out.push_back(s[i++]);
    }
  }

  // The first character picks the kind. Each branch removes what it used from s, so the one check
  // at the end finds leftovers after any kind of value.
  PropertyValue ParseValue(std::string_view s) {
    PropertyValue v;
    if (s.empty()) Fail("missing value");
    if (s.front() == '\'') {
      v.kind = PropertyValue::Kind::kString;
      v.text = ParseQuoted(s);
    } else if (s.front() == '[') {
      v.kind = PropertyValue::Kind::kSet;
      s.remove_prefix(1);
      s = Trim(s);
      while (!s.empty() && s.front() != ']') {
        // Tested before adding, so 64 members pass and the next one fails.
        if (v.set.size() >= FormDescriptionLimits::kMaxSetMembers) Fail("set too large");
        v.set.emplace_back(TakeName(s));
        s = Trim(s);
        if (!s.empty() && s.front() == ',') {
          s.remove_prefix(1);
          s = Trim(s);
        }
      }
      if (s.empty()) Fail("unterminated set");
      s.remove_prefix(1);
    } else if (s.front() == '-' || std::isdigit(static_cast<unsigned char>(s.front()))) {
      v.kind = PropertyValue::Kind::kInteger;
      int base = 10;
      std::size_t skip = 0;
      const bool negative = s.front() == '-';
      // The sign is skipped by hand because from_chars takes no minus for an unsigned type. For
      // -0x10 the digits start at index 3, the magnitude is 16 and the result is -16.
      if (s.substr(negative ? 1 : 0, 2) == "0x") {
        base = 16;
        skip = 2;
      }
      const char* first = s.data() + (negative ? 1 : 0) + skip;
      const char* last = s.data() + s.size();
      std::uint64_t magnitude = 0;
      const auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
      // A number too big for 64 bits also ends here, through ec, before the range check.
      if (ec != std::errc() || ptr == first) Fail("bad number");
      // Negative numbers go down to -2^31; positive ones up to 2^32 - 1, so
      // that colours and masks can be written in hex.
      const std::uint64_t limit =
          negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + 1u
                   : std::numeric_limits<std::uint32_t>::max();
      if (magnitude > limit) Fail("number out of range");
      v.integer =
          negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
      s.remove_prefix(static_cast<std::size_t>(ptr - s.data()));
    } else {
      const std::string_view word = TakeName(s);
      // Case matters: true becomes an identifier, which Boolean() then refuses.
      if (word == "True" || word == "False") {
        v.kind = PropertyValue::Kind::kBoolean;
        v.integer = word == "True" ? 1 : 0;
      } else if (word == "file") {
        // Only the asset's name is kept; its bytes are not looked up here.
        v.kind = PropertyValue::Kind::kAsset;
        s = Trim(s);
        v.text = ParseQuoted(s);
      } else {
        v.kind = PropertyValue::Kind::kIdentifier;
        v.text = std::string(word);
      }
    }
    if (!Trim(s).empty()) Fail("unexpected text after the value");
    return v;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_number_ = 0;
};

// Names the property alone, since the tree keeps no line numbers.
[[noreturn]] void WrongKind(std::string_view property) {
  throw EFormDescriptionError("window description: property " + std::string(property) +
                              " has a value of the wrong kind");
}

}  // namespace

ObjectDescription ParseFormDescription(std::string_view text) {
  return Parser(text).ParseRoot();
}

// The first of several properties with the same name wins. The pointer goes into the properties
// vector and lasts only while that is unchanged.
const PropertyValue* ObjectDescription::Find(std::string_view property) const {
  for (const Property& p : properties) {
    if (p.name == property) return &p.value;
  }
  return nullptr;
}

// Looks at direct children only, not deeper ones.
const ObjectDescription* ObjectDescription::Child(std::string_view child_name) const {
  for (const ObjectDescription& c : children) {
    if (c.name == child_name) return &c;
  }
  return nullptr;
}

// For example, 0xFFFFFFFF reads as -1, and -5 stays -5.
std::int32_t ObjectDescription::Integer(std::string_view property, std::int32_t fallback) const {
  const PropertyValue* v = Find(property);
  if (v == nullptr) return fallback;
  if (v->kind != PropertyValue::Kind::kInteger) WrongKind(property);
  // Values up to 2^32 - 1 are accepted so that colours can be written in hex;
  // they keep their bit pattern.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v->integer));
}

bool ObjectDescription::Boolean(std::string_view property, bool fallback) const {
  const PropertyValue* v = Find(property);
  if (v == nullptr) return fallback;
  if (v->kind != PropertyValue::Kind::kBoolean) WrongKind(property);
  return v->integer != 0;
}

std::string ObjectDescription::String(std::string_view property, std::string_view fallback) const {
  const PropertyValue* v = Find(property);
  if (v == nullptr) return std::string(fallback);
  if (v->kind != PropertyValue::Kind::kString) WrongKind(property);
  return v->text;
}

// A quoted value is refused here, just as String() refuses an unquoted word.
std::string ObjectDescription::Identifier(std::string_view property,
                                          std::string_view fallback) const {
  const PropertyValue* v = Find(property);
  if (v == nullptr) return std::string(fallback);
  if (v->kind != PropertyValue::Kind::kIdentifier) WrongKind(property);
  return v->text;
}

// An absent property gives the same answer as an empty set.
bool ObjectDescription::SetContains(std::string_view property, std::string_view member) const {
  const PropertyValue* v = Find(property);
  if (v == nullptr) return false;
  if (v->kind != PropertyValue::Kind::kSet) WrongKind(property);
  for (const std::string& m : v->set) {
    if (m == member) return true;
  }
  return false;
}

std::uint32_t ObjectDescription::Colour(std::string_view property,
                                        std::uint32_t fallback_bgr) const {
  const PropertyValue* v = Find(property);
  if (v == nullptr) return fallback_bgr;
  // The mask drops the top byte: 0x80112233 becomes 0x112233, and -1 becomes white.
  if (v->kind == PropertyValue::Kind::kInteger)
    return static_cast<std::uint32_t>(v->integer) & 0xFFFFFFu;
  if (v->kind != PropertyValue::Kind::kIdentifier) WrongKind(property);
  if (v->text == "clBlack" || v->text == "clWindowText") return 0x000000u;
  if (v->text == "clWhite") return 0xFFFFFFu;
  if (v->text == "clRed") return 0x0000FFu;
  // A misspelt colour name throws; the fallback does not hide it.
  throw EFormDescriptionError("window description: unknown colour " + v->text);
}

}  // namespace abc

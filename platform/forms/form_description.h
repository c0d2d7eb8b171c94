// The window descriptions' format and its parser.
//
// Every size, interval, colour, caption and option of a window and of its
// components is data, written in a small text format and built into the
// program:
//
//   object Fenetre: TFenetre          an object: name, colon, class
//     Caption = 'abc'                 a string, '' for a quote inside it
//     Left = 1                        a decimal integer, optionally negative
//     Visible = True                  True or False
//     FormStyle = fsStayOnTop         an identifier
//     Options = [doWaitVBlank, doCenter]   a set of identifiers
//     Picture.Data = file 'a.rec'     the bytes of an asset built into the program
//     object Timer: TTimer            a child object
//       Interval = 2000
//     end
//   end
//
// Lines starting with '#' are comments. The parser takes untrusted bytes
// safely: lines, names, nesting and counts are bounded, and any error is an
// EFormDescriptionError naming the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace abc {

struct PropertyValue {
  enum class Kind : std::uint8_t { kInteger, kString, kIdentifier, kBoolean, kSet, kAsset };
  Kind kind = Kind::kInteger;
  std::int64_t integer = 0;
  std::string text;              // string, identifier or asset name
  std::vector<std::string> set;  // members of a set
};

struct Property {
  std::string name;  // may be dotted: Font.Height
  PropertyValue value;
};

struct ObjectDescription {
  std::string name;
  std::string class_name;
  std::vector<Property> properties;
  std::vector<ObjectDescription> children;

  const PropertyValue* Find(std::string_view property) const;
  const ObjectDescription* Child(std::string_view child_name) const;

  // Typed readers; they throw EFormDescriptionError on a value of the wrong kind.
  std::int32_t Integer(std::string_view property, std::int32_t fallback) const;
  bool Boolean(std::string_view property, bool fallback) const;
  std::string String(std::string_view property, std::string_view fallback) const;
  std::string Identifier(std::string_view property, std::string_view fallback) const;
  bool SetContains(std::string_view property, std::string_view member) const;
  // Colours are identifiers (clBlack, clWhite, clWindowText) or 0x00BBGGRR integers.
  std::uint32_t Colour(std::string_view property, std::uint32_t fallback_bgr) const;
};

struct FormDescriptionLimits {
  static constexpr std::size_t kMaxBytes = 1 << 20;
  static constexpr int kMaxDepth = 16;
  static constexpr std::size_t kMaxLineLength = 4096;
  static constexpr std::size_t kMaxSetMembers = 64;
};

ObjectDescription ParseFormDescription(std::string_view text);

}  // namespace abc

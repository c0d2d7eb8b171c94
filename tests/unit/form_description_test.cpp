// The window description parser: what it reads, and that every malformed
// input is an EFormDescriptionError rather than a crash or a silent default.
#include "platform/forms/form_description.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/forms/stored_forms.h"

namespace abc {
namespace {

// Feeds description text to ParseFormDescription and checks the resulting ObjectDescription
// through its typed readers. Good input is covered by one large sample, by the stored window
// descriptions and by nesting at the depth limit. Bad input runs through two parameterised suites:
// BadDescription expects the parse itself to throw, while WrongKind parses valid text and expects
// the reader to throw. Nested and kSetMembers build their text from FormDescriptionLimits, so
// those cases follow the limits when they change.
TEST(FormDescription, ReadsEveryKindOfValueAndNestedObjects) {
  const ObjectDescription d = ParseFormDescription(
      "# a comment\n"
      "\n"
      "object Main: TMain\n"
      "  Caption = 'it''s'\n"
      "  Left = -12\n"
      "  Colour = 0xFFFFFF\n"
      "  Big = 4294967295\n"
      "  Least = -2147483648\n"
      "  Visible = True\n"
      "  Enabled = False\n"
      "  Style = fsStayOnTop\n"
      "  Options = [doWaitVBlank, doCenter]\n"
      "  Empty = []\n"
      "  Font.Height = -11\n"
      "  Picture.Data = file 'a.rec'\n"
      "    object Child: TChild\n"
      "      Interval = 100\n"
      "    end\n"
      "end\n");
  EXPECT_EQ(d.name, "Main");
  EXPECT_EQ(d.class_name, "TMain");
  // A doubled quote inside a string stands for one quote, so 'it''s' reads as it's.
  EXPECT_EQ(d.String("Caption", ""), "it's");
  EXPECT_EQ(d.Integer("Left", 0), -12);
  EXPECT_EQ(d.Colour("Colour", 0), 0xFFFFFFu);
  // 4294967295 is 0xFFFFFFFF, which read as a signed 32-bit number is -1. With Least below, this
  // marks both ends of the accepted range; AboveUnsigned32 and BelowSigned32 each go one step
  // beyond.
  EXPECT_EQ(d.Integer("Big", 0), -1) << "values up to 2^32 - 1 keep their bit pattern";
  EXPECT_EQ(d.Integer("Least", 0), INT32_MIN);
  // The fallback is the opposite of the stored value, so a reader that missed the property would
  // fail here instead of passing by luck.
  EXPECT_TRUE(d.Boolean("Visible", false));
  EXPECT_FALSE(d.Boolean("Enabled", true));
  EXPECT_EQ(d.Identifier("Style", ""), "fsStayOnTop");
  EXPECT_TRUE(d.SetContains("Options", "doCenter"));
  EXPECT_FALSE(d.SetContains("Options", "do3D"));
  // An empty set is still a set: the query answers false and does not throw.
  EXPECT_FALSE(d.SetContains("Empty", "doCenter"));
  // The dotted name is looked up whole, as one property of Main, not as a child object named Font.
  EXPECT_EQ(d.Integer("Font.Height", 0), -11);
  // ASSERT rather than EXPECT, because the next lines dereference the result.
  ASSERT_NE(d.Find("Picture.Data"), nullptr);
  EXPECT_EQ(d.Find("Picture.Data")->kind, PropertyValue::Kind::kAsset);
  EXPECT_EQ(d.Find("Picture.Data")->text, "a.rec");
  EXPECT_EQ(d.Integer("Missing", 42), 42);
  ASSERT_NE(d.Child("Child"), nullptr);
  EXPECT_EQ(d.Child("Child")->Integer("Interval", 0), 100);
  EXPECT_EQ(d.Child("Nobody"), nullptr);
}

TEST(FormDescription, StoredDescriptionsOfTheThreeWindowsParse) {
  for (const char* name : {"Fenetre", "Interaction", "Splash"}) {
    EXPECT_NO_THROW(StoredFormDescription(name)) << name;
  }
  EXPECT_THROW(StoredFormDescription("Nowhere"), EFormDescriptionError);
}

// Gives depth objects, each inside the one before, then as many ends. Nested(2) is "object O0: T",
// "object O1: T", "end", "end".
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "object O" + std::to_string(i) + ": T\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

struct BadCase {
  // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  std::string text;
};

class BadDescription : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDescription, IsAnErrorNamingTheProblem) {
  try {
    ParseFormDescription(GetParam().text);
    // Reached only if the parse returned normally. An exception of another type passes the catch
    // below, and GoogleTest reports it as a failure too.
    FAIL() << "accepted";
  } catch (const EFormDescriptionError& error) {
    EXPECT_NE(std::string(error.what()).find("window description"), std::string::npos);
  }
}

const std::string kSetMembers = [] {
  std::string members;
  // The <= makes one member more than the limit: a limit of 3 would give "m0, m1, m2, m3".
  for (std::size_t i = 0; i <= FormDescriptionLimits::kMaxSetMembers; ++i) {
    members += (i ? ", m" : "m") + std::to_string(i);
  }
  return members;
}();

// Most cases break a small valid description in one place. In LineTooLong the x's alone fill the
// permitted length, so the property name and quotes around them push the line over it.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadDescription,
    ::testing::Values(
        BadCase{"Empty", ""}, BadCase{"OnlyComments", "# nothing\n\n"},
        BadCase{"UnterminatedString", "object A: T\n  Caption = 'abc\nend\n"},
        BadCase{"LoneQuote", "object A: T\n  Caption = '\nend\n"},
        BadCase{"TextAfterString", "object A: T\n  Caption = 'a' b\nend\n"},
        BadCase{"MissingEnd", "object A: T\n  Left = 1\n"},
        BadCase{"MissingInnerEnd", "object A: T\n  object B: T\nend\n"},
        BadCase{"TextAfterLastEnd", "object A: T\nend\nLeft = 1\n"},
        BadCase{"TwoRoots", "object A: T\nend\nobject B: T\nend\n"},
        BadCase{"TooDeep", Nested(FormDescriptionLimits::kMaxDepth + 1)},
        BadCase{"NoColon", "object A T\nend\n"}, BadCase{"NoClass", "object A:\nend\n"},
        BadCase{"NoName", "object : T\nend\n"}, BadCase{"TextAfterClass", "object A: T U\nend\n"},
        BadCase{"NotAnObject", "Left = 1\n"}, BadCase{"NoEquals", "object A: T\n  Left 1\nend\n"},
        BadCase{"NoValue", "object A: T\n  Left =\nend\n"},
        BadCase{"NumberWithLetters", "object A: T\n  Left = 12x\nend\n"},
        BadCase{"LoneMinus", "object A: T\n  Left = -\nend\n"},
        BadCase{"HexWithoutDigits", "object A: T\n  Left = 0x\nend\n"},
        BadCase{"DoubleMinus", "object A: T\n  Left = --1\nend\n"},
        BadCase{"AboveUnsigned32", "object A: T\n  Left = 4294967296\nend\n"},
        BadCase{"BelowSigned32", "object A: T\n  Left = -2147483649\nend\n"},
        BadCase{"FarTooLarge", "object A: T\n  Left = 99999999999999999999999999\nend\n"},
        BadCase{"UnterminatedSet", "object A: T\n  Options = [a, b\nend\n"},
        BadCase{"EmptySetMember", "object A: T\n  Options = [a,,b]\nend\n"},
        BadCase{"SetTooLarge", "object A: T\n  Options = [" + kSetMembers + "]\nend\n"},
        BadCase{"FileWithoutName", "object A: T\n  Picture.Data = file\nend\n"},
        BadCase{"LineTooLong", "object A: T\n  Caption = '" +
                                   std::string(FormDescriptionLimits::kMaxLineLength, 'x') +
                                   "'\nend\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Partner of the TooDeep case: together they pin the limit exactly, kMaxDepth accepted and one
// level more refused.
TEST(FormDescription, DeepestAllowedNestingParses) {
  EXPECT_NO_THROW(ParseFormDescription(Nested(FormDescriptionLimits::kMaxDepth)));
}

// Reading a value as the wrong kind is an error too, never a default.
struct WrongKindCase {
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing. They drop the value
  // read, as only the throw matters.
  void (*read)(const ObjectDescription&);
};

class WrongKind : public ::testing::TestWithParam<WrongKindCase> {};

TEST_P(WrongKind, IsAnError) {
  // Holds one property of each kind the readers are tried on. Parsing stays outside EXPECT_THROW,
  // so an error thrown here fails the test instead of passing for the expected one.
  const ObjectDescription d = ParseFormDescription(
      "object A: T\n  Text = 'x'\n  Number = 1\n  Word = clPurple\n  Flags = [a]\nend\n");
  EXPECT_THROW(GetParam().read(d), EFormDescriptionError);
}

// UnknownColour differs from the rest: Word is a bare word that parses well, and the error comes
// only when Colour is asked to turn clPurple into a colour.
INSTANTIATE_TEST_SUITE_P(
    Readers, WrongKind,
    ::testing::Values(
        WrongKindCase{"IntegerOfString", [](const ObjectDescription& d) { d.Integer("Text", 0); }},
        WrongKindCase{"BooleanOfNumber",
                      [](const ObjectDescription& d) { d.Boolean("Number", false); }},
        WrongKindCase{"StringOfWord", [](const ObjectDescription& d) { d.String("Word", ""); }},
        WrongKindCase{"IdentifierOfSet",
                      [](const ObjectDescription& d) { d.Identifier("Flags", ""); }},
        WrongKindCase{"SetOfNumber",
                      [](const ObjectDescription& d) { d.SetContains("Number", "a"); }},
        WrongKindCase{"ColourOfString", [](const ObjectDescription& d) { d.Colour("Text", 0); }},
        WrongKindCase{"UnknownColour", [](const ObjectDescription& d) { d.Colour("Word", 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc

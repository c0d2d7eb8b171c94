// The application's error box: the message with a full stop added when its
// last character sorts after ".", captioned with the title made from the
// program file's name.
#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/timer.h"
#include "platform/memory/memory_backend.h"

namespace abc {
namespace {

// One message as an error carries it, and the exact text the box must show for it.
struct TextCase {
  std::string message;
  std::string shown;
};

class ErrorBoxText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxText, AppendsAFullStopOnlyAfterCharactersSortingAfterIt) {
  EXPECT_EQ(TApplication::ErrorBoxText(GetParam().message), GetParam().shown);
}

// Only the last byte decides. '.' is 46, so ')' (41), ',' (44) and '-' (45) leave the text alone,
// while '/' (47) and '0' (48) bring a full stop. The accented case ends in byte 169, which must be
// compared as unsigned: as a signed char it would be negative and sort before '.'. An empty
// message has no last character and stays empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    ::testing::Values(
        TextCase{"Clipper cannot be made", "Clipper cannot be made."},
        TextCase{"Index de liste hors limites (4)", "Index de liste hors limites (4)"},
        TextCase{"already.", "already."}, TextCase{"dash-", "dash-"},  // '-' sorts before '.'
        TextCase{"comma,", "comma,"},                                  // ',' sorts before '.'
        TextCase{"space ", "space "}, TextCase{"slash/", "slash/."},   // '/' is the first after '.'
        TextCase{"digit 0", "digit 0."}, TextCase{"colon:", "colon:."},
        TextCase{"réactivé", "réactivé."},  // bytes above 127 sort after '.'
        TextCase{"", ""}));

struct TitleCase {
  std::string path;
  std::string title;
};

// A fixture of its own, because a parameterized fixture takes one parameter type.
class TitleFromPath : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleFromPath, IsTheFileNameWithoutFolderAndExtensionInitialKept) {
  EXPECT_EQ(TApplication::TitleFromPath(GetParam().path), GetParam().title);
}

// The folder goes first, so the dot in "/a.b/c" cuts nothing. The name then ends at its first dot,
// not its last: "ABC.Prog.exe" leaves "ABC", shown as "Abc". In ".hidden" that dot comes first and
// nothing remains.
INSTANTIATE_TEST_SUITE_P(Paths, TitleFromPath,
                         ::testing::Values(TitleCase{"/usr/bin/abc", "abc"},
                                           TitleCase{"/x/ABC.Prog.exe", "Abc"},
                                           TitleCase{"abc", "abc"}, TitleCase{"./build/abc", "abc"},
                                           TitleCase{"/opt/MyTool", "Mytool"},
                                           TitleCase{"/a.b/c", "c"},
                                           TitleCase{"relative/Prog.exe", "Prog"},
                                           TitleCase{"aBC", "abc"}, TitleCase{"/x/.hidden", ""}));

TEST(ErrorBox, ShowsTheMessageCaptionedWithTheTitle) {
  MemoryBackend backend;
  TApplication application(backend, "/x/ABC.Prog.exe");
  application.HandleException(EDXDrawError("Clipper cannot be made"));
  application.HandleException(EListError("Index de liste hors limites (4)"));
  // Fatal on a wrong count, since the checks below index both boxes.
  ASSERT_EQ(backend.ErrorBoxes().size(), 2u);
  EXPECT_EQ(backend.ErrorBoxes()[0].caption, "Abc");
  EXPECT_EQ(backend.ErrorBoxes()[0].message, "Clipper cannot be made.");
  EXPECT_EQ(backend.ErrorBoxes()[1].caption, "Abc");
  EXPECT_EQ(backend.ErrorBoxes()[1].message, "Index de liste hors limites (4)");
}

}  // namespace
}  // namespace abc

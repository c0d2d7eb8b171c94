// The picture record reader on the real record of "a" and on mutated copies
// of it: every layout it does not know is "DIB is invalid", every record
// shorter than its header announces is "Erreur de lecture du flux", and no
// input makes it read out of bounds or allocate without limit.
#include "scene/dib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "assets/assets.h"
#include "platform/errors.h"

namespace abc::scene {
namespace {

// Offsets in a record whose class name has four characters.
constexpr std::size_t kNameLength = 0;
// Byte 0 holds the length of the class name and its characters start here, so with four of them
// the picture header begins at 1 + 4 = 5.
constexpr std::size_t kName = 1;
// The offsets from here to kColoursUsed are this one plus the field's place in the 40-byte Windows
// BITMAPINFOHEADER: the colour count, 32 bytes in, is at 5 + 32 = 37. A name of another length
// would shift them all.
constexpr std::size_t kHeaderSize = 5;
constexpr std::size_t kWidth = 9;
constexpr std::size_t kHeight = 13;
constexpr std::size_t kPlanes = 17;
constexpr std::size_t kBitsPerPixel = 19;
constexpr std::size_t kCompression = 21;
constexpr std::size_t kImageSize = 25;
constexpr std::size_t kColoursUsed = 37;
constexpr std::size_t kColourTable = 45;
// The colour table starts where the header ends, 5 + 40 = 45. Its two entries of four bytes put
// the first row at 53.
constexpr std::size_t kRows = kColourTable + 2 * 4;

constexpr std::int32_t kWidthA = 123;
constexpr std::int32_t kHeightA = 143;
// A row of 123 one-bit pixels takes 16 bytes, being padded to a multiple of four, so the record is
// 53 + 143 * 16 = 2341 bytes. The cases that cut the record short count on this total.
constexpr std::size_t kRecordBytesA = 2341;
constexpr std::uint32_t kWhite = 0xFFFFFF;

using Record = std::vector<std::uint8_t>;

// Returns a fresh copy on each call, so a test may change or resize its record without touching
// the asset or another case.
Record RecordA() {
  const auto bytes = assets::Find("a.rec");
  return Record(bytes.begin(), bytes.end());
}

// Stores the lowest byte first, whatever the machine's own order: 257 becomes 01 01 00 00. The
// four bytes must already exist, as nothing here checks or grows the record.
void Put32(Record& r, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Record& r, std::size_t at, std::uint16_t v) {
  r[at] = static_cast<std::uint8_t>(v);
  r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(ReadPictureRecord, ReadsTheRecordOfA) {
  const Record record = RecordA();
  // Stops the test at once if the asset changes size, since the offsets above would then no longer
  // describe it.
  ASSERT_EQ(record.size(), kRecordBytesA);
  const TDIB dib = ReadPictureRecord(record);
  EXPECT_EQ(dib.width, kWidthA);
  EXPECT_EQ(dib.height, kHeightA);
  EXPECT_EQ(dib.bits_per_pixel, 1);
  // The order matters: a 0 bit in the rows selects white, a 1 bit black.
  EXPECT_EQ(dib.palette, (std::vector<std::uint32_t>{kWhite, 0}));
  // One value per pixel, 123 * 143 = 17589, without the padding that the stored rows carry.
  ASSERT_EQ(dib.pixels.size(), static_cast<std::size_t>(kWidthA * kHeightA));
  for (const std::uint32_t p : dib.pixels) ASSERT_TRUE(p == 0 || p == kWhite);
}

TEST(ReadPictureRecord, NegativeHeightStoresTheTopRowFirst) {
  Record record = RecordA();
  const TDIB bottom_up = ReadPictureRecord(record);
  // The cast keeps the two's complement bits: -143 is stored as 0xFFFFFF71. The row bytes stay as
  // they were, so just the order in which they are read may change.
  Put32(record, kHeight, static_cast<std::uint32_t>(-kHeightA));
  const TDIB top_down = ReadPictureRecord(record);
  // The sign gives the row order and must not reach the caller. The loops below also index by this
  // height.
  ASSERT_EQ(top_down.height, kHeightA);
  for (int y = 0; y < kHeightA; ++y) {
    for (int x = 0; x < kWidthA; ++x) {
      // Row 0 of one picture is compared with row 142 of the other.
      ASSERT_EQ(top_down.pixels[y * kWidthA + x],
                bottom_up.pixels[(kHeightA - 1 - y) * kWidthA + x])
          << x << "," << y;
    }
  }
}

// Fields the reader ignores or accepts whatever they hold.
struct AcceptedCase {
  // Becomes part of the test's name, so it must be unique in its suite and hold nothing but
  // letters, digits and underscores.
  const char* name;
  std::function<void(Record&)> mutate;
};

class AcceptedMutation : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedMutation, StillReadsThePicture) {
  Record record = RecordA();
  GetParam().mutate(record);
  const TDIB dib = ReadPictureRecord(record);
  EXPECT_EQ(dib.height, kHeightA);
  EXPECT_EQ(dib.pixels, ReadPictureRecord(RecordA()).pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, AcceptedMutation,
    ::testing::Values(AcceptedCase{"AnyPlanes", [](Record& r) { Put16(r, kPlanes, 7); }},
                      AcceptedCase{"AnyImageSize", [](Record& r) { Put32(r, kImageSize, 1); }},
                      AcceptedCase{"TrailingBytes", [](Record& r) { r.push_back(0xAB); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The two ways to fail: kInvalid stands for EInvalidGraphic, kReadError for EReadError.
enum class Failure : std::uint8_t { kInvalid, kReadError };

struct RejectedCase {
  const char* name;
  std::function<void(Record&)> mutate;
  Failure failure;
};

class RejectedMutation : public ::testing::TestWithParam<RejectedCase> {};

// Catches just the class the case expects. An exception of the other class leaves the test body,
// and GoogleTest reports that as a failure too.
TEST_P(RejectedMutation, FailsWithTheRightClassAndMessage) {
  const RejectedCase& c = GetParam();
  Record record = RecordA();
  c.mutate(record);
  if (c.failure == Failure::kInvalid) {
    try {
      ReadPictureRecord(record);
      FAIL() << "no error";
    } catch (const EInvalidGraphic& error) {
      EXPECT_STREQ(error.what(), "DIB is invalid");
    }
  } else {
    try {
      ReadPictureRecord(record);
      FAIL() << "no error";
    } catch (const EReadError& error) {
      EXPECT_STREQ(error.what(), "Erreur de lecture du flux");
    }
  }
}

// Values the reader refuses give kInvalid; running out of bytes gives kReadError. The colour
// counts show the border: 257 is refused outright, while 256 is accepted as a count, but its table
// of 1024 bytes moves the rows to 1069 and leaves too few bytes for them. HeightMostNegative needs
// its own case because -2147483648 has no positive counterpart in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Records, RejectedMutation,
    ::testing::Values(
        RejectedCase{"HeaderSize12", [](Record& r) { Put32(r, kHeaderSize, 12); },
                     Failure::kInvalid},
        RejectedCase{"HeaderSize124", [](Record& r) { Put32(r, kHeaderSize, 124); },
                     Failure::kInvalid},
        RejectedCase{"Depth0", [](Record& r) { Put16(r, kBitsPerPixel, 0); }, Failure::kInvalid},
        RejectedCase{"Depth4", [](Record& r) { Put16(r, kBitsPerPixel, 4); }, Failure::kInvalid},
        RejectedCase{"Depth32", [](Record& r) { Put16(r, kBitsPerPixel, 32); }, Failure::kInvalid},
        RejectedCase{"Depth65535", [](Record& r) { Put16(r, kBitsPerPixel, 0xFFFF); },
                     Failure::kInvalid},
        RejectedCase{"Compression", [](Record& r) { Put32(r, kCompression, 1); },
                     Failure::kInvalid},
        RejectedCase{"WidthZero", [](Record& r) { Put32(r, kWidth, 0); }, Failure::kInvalid},
        RejectedCase{"WidthNegative",
                     [](Record& r) { Put32(r, kWidth, static_cast<std::uint32_t>(-5)); },
                     Failure::kInvalid},
        RejectedCase{"HeightZero", [](Record& r) { Put32(r, kHeight, 0); }, Failure::kInvalid},
        RejectedCase{"HeightMostNegative", [](Record& r) { Put32(r, kHeight, 0x80000000u); },
                     Failure::kInvalid},
        RejectedCase{"HugeSize",
                     [](Record& r) {
                       // The product, 10000000000, does not fit in 32 bits and would wrap to
                       // 1410065408. Expecting kInvalid means the size itself is refused, before
                       // the missing rows are noticed.
                       Put32(r, kWidth, 100000);
                       Put32(r, kHeight, 100000);
                     },
                     Failure::kInvalid},
        RejectedCase{"LargestSize",
                     [](Record& r) {
                       // Here even rounding the width up to whole bytes would overflow a signed
                       // 32-bit integer.
                       Put32(r, kWidth, 0x7FFFFFFF);
                       Put32(r, kHeight, 0x7FFFFFFF);
                     },
                     Failure::kInvalid},
        RejectedCase{"Colours257", [](Record& r) { Put32(r, kColoursUsed, 257); },
                     Failure::kInvalid},
        RejectedCase{"ColoursMax", [](Record& r) { Put32(r, kColoursUsed, 0xFFFFFFFFu); },
                     Failure::kInvalid},
        RejectedCase{"ClassName", [](Record& r) { std::memcpy(&r[kName], "TBMP", 4); },
                     Failure::kInvalid},
        RejectedCase{"ClassNameLowerCase", [](Record& r) { std::memcpy(&r[kName], "tdib", 4); },
                     Failure::kInvalid},
        RejectedCase{"ClassNameLonger", [](Record& r) { r[kNameLength] = 5; }, Failure::kInvalid},
        RejectedCase{"ClassNameEmpty", [](Record& r) { r[kNameLength] = 0; }, Failure::kInvalid},
        RejectedCase{"Empty", [](Record& r) { r.clear(); }, Failure::kReadError},
        RejectedCase{"InClassName", [](Record& r) { r.resize(3); }, Failure::kReadError},
        RejectedCase{"ClassNameBeyondTheEnd",
                     [](Record& r) {
                       // Leaves five bytes, of which the first then announces a name of 200. The
                       // missing bytes must be reported rather than the wrong name, unlike
                       // ClassNameLonger, whose five characters are all present.
                       r.resize(kName + 4);
                       r[0] = 200;
                     },
                     Failure::kReadError},
        RejectedCase{"InHeader", [](Record& r) { r.resize(kHeaderSize + 20); },
                     Failure::kReadError},
        RejectedCase{"InColourTable", [](Record& r) { r.resize(kColourTable + 5); },
                     Failure::kReadError},
        RejectedCase{"AtTheRows", [](Record& r) { r.resize(kRows); }, Failure::kReadError},
        RejectedCase{"InTheLastRow", [](Record& r) { r.resize(kRecordBytesA - 1); },
                     Failure::kReadError},
        // 129 one-bit pixels need a 20-byte row; the stored rows are 16 bytes.
        RejectedCase{"WiderThanTheRows", [](Record& r) { Put32(r, kWidth, 129); },
                     Failure::kReadError},
        RejectedCase{"TallerThanTheRows", [](Record& r) { Put32(r, kHeight, kHeightA + 1); },
                     Failure::kReadError},
        RejectedCase{"LargerColourTable", [](Record& r) { Put32(r, kColoursUsed, 256); },
                     Failure::kReadError}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc::scene

// The picture list on a drawing surface of its own: item access, sizes that
// never depend on the drawing surface, one surface per item made anew at
// every restore, colour keys per pixel format, and items whose picture could
// not be read.
#include "scene/picture_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/draw_surface.h"
#include "platform/draw/dx_form.h"
#include "platform/draw/frame_clock.h"
#include "platform/errors.h"
#include "platform/forms/application.h"
#include "platform/forms/form_description.h"
#include "platform/forms/stored_forms.h"
#include "platform/memory/memory_backend.h"

namespace abc::scene {
namespace {

constexpr int kItems = 4;
// Width and height in list order. The order matters, because the tests look up both the sizes and
// the items by the same index.
const Size kItemSizes[kItems] = {{123, 143}, {141, 214}, {114, 144}, {272, 10}};

// The main window's drawing surface and picture list, on a form of their
// own, with the desktop in `format`.
class PictureListTest : public ::testing::Test {
 protected:
  // The body runs after every member is constructed, so the error callback can already append to
  // reported_ while the list is being built.
  explicit PictureListTest(const PixelFormat& format = kXrgb8888)
      : backend_(Size{1024, 768}, format), application_(backend_, "/usr/bin/abc") {
    const ObjectDescription& d = StoredFormDescription("Fenetre");
    form_ = std::make_unique<TDXForm>(application_, "Fenetre");
    dxdraw_ = std::make_unique<TDXDraw>(*form_, *d.Child("DXDraw"));
    // The list gets only a plain pointer to the drawing surface; dxdraw_ keeps ownership, which
    // lets a test destroy the surface while the list lives on.
    images_ = std::make_unique<TDXImageList>(
        *d.Child("ImageList"), dxdraw_.get(),
        [this](const std::exception& error) { reported_.push_back(error.what()); });
  }

  void ExpectStoredSizes() {
    for (int i = 0; i < kItems; ++i) {
      EXPECT_EQ(images_->Items(i).Width(), kItemSizes[i].width) << "item " << i;
      EXPECT_EQ(images_->Items(i).Height(), kItemSizes[i].height) << "item " << i;
    }
  }

  // The declaration order matters: the application is built on the backend, the form on the
  // application. Destruction runs in reverse, so the list goes before the drawing surface and the
  // surface before its form.
  MemoryBackend backend_;
  TApplication application_;
  std::unique_ptr<TDXForm> form_;
  std::unique_ptr<TDXDraw> dxdraw_;
  std::unique_ptr<TDXImageList> images_;
  std::vector<std::string> reported_;
};

TEST_F(PictureListTest, SizesComeFromThePicturesBeforeWhileAndAfterTheDrawingSurface) {
  EXPECT_TRUE(reported_.empty());
  ASSERT_EQ(images_->Count(), kItems);
  ExpectStoredSizes();
  // Building the list reads the pictures but makes no surfaces; those appear only once the drawing
  // surface is initialised.
  for (int i = 0; i < kItems; ++i) EXPECT_EQ(images_->Items(i).SurfaceCount(), 0u);

  dxdraw_->Initialize();
  ExpectStoredSizes();

  // Destroys the drawing surface without calling Finalize first. The list must drop its pointer
  // and its items' surfaces by itself, while the sizes stay readable.
  dxdraw_.reset();
  ExpectStoredSizes();
  EXPECT_EQ(images_->DXDraw(), nullptr) << "the list unlinks itself";
  for (int i = 0; i < kItems; ++i) {
    EXPECT_FALSE(images_->Items(i).Initialized());
    EXPECT_EQ(images_->Items(i).SurfaceCount(), 0u);
  }
}

class ItemIndex : public PictureListTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(ItemIndex, OutsideTheListFailsWithEListError) {
  const std::int32_t index = GetParam();
  // A try block instead of EXPECT_THROW, because the message must also be checked, including the
  // index it quotes.
  try {
    images_->Items(index);
    FAIL() << "no error for " << index;
  } catch (const EListError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Index de liste hors limites (" + std::to_string(index) + ")");
  }
}

// Index 4 equals the item count and is the first one past the end. The two extremes catch a bounds
// check that overflows or that tests only one side.
INSTANTIATE_TEST_SUITE_P(Indices, ItemIndex, ::testing::Values(4, -1, 5, INT32_MAX, INT32_MIN));

TEST_F(PictureListTest, EveryRestoreLeavesExactlyOneSurfacePerItem) {
  dxdraw_->Initialize();
  // The passes check the surfaces after 0, 1 and 2 restores. A restore that added a surface
  // without dropping the old one would show a count of 2 in the second pass.
  for (int restore = 0; restore < 3; ++restore) {
    for (int i = 0; i < kItems; ++i) {
      const TPictureCollectionItem& item = images_->Items(i);
      EXPECT_TRUE(item.Initialized());
      // An ASSERT, since PatternSurface(0) is dereferenced below and needs a surface to exist.
      ASSERT_EQ(item.SurfaceCount(), 1u) << "item " << i << " after " << restore << " restores";
      ASSERT_EQ(item.PatternCount(), 1u);
      const SurfaceView s = item.PatternSurface(0)->View();
      EXPECT_EQ(s.width, kItemSizes[i].width);
      EXPECT_EQ(s.height, kItemSizes[i].height);
    }
    ASSERT_TRUE(dxdraw_->Restore());
  }
  // Unlike destroying the drawing surface, this leaves the object alive, yet the items must lose
  // their surfaces all the same.
  dxdraw_->Finalize();
  for (int i = 0; i < kItems; ++i) {
    EXPECT_FALSE(images_->Items(i).Initialized());
    EXPECT_EQ(images_->Items(i).SurfaceCount(), 0u);
  }
  ExpectStoredSizes();
}

struct KeyCase {
  // A pointer, because the test later compares the surface's format by address, not by content.
  const PixelFormat* format;
  std::uint32_t white_key;  // the key of item 1, whose transparent colour is white
};

class ColourKeys : public PictureListTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() is already valid
  // here and the desktop format is in place before any surface is made.
  ColourKeys() : PictureListTest(*GetParam().format) {}
};

TEST_P(ColourKeys, AreTheTransparentColourInTheDesktopFormat) {
  const KeyCase& c = GetParam();
  dxdraw_->Initialize();
  const std::uint32_t white = PackRgb(*c.format, 255, 255, 255);
  EXPECT_EQ(white, c.white_key);
  for (int i = 0; i < kItems; ++i) {
    const TDirectDrawSurface* surface = images_->Items(i).PatternSurface(0);
    ASSERT_NE(surface, nullptr);
    // Item 1 is keyed on white and the others on black, which packs to 0 in each of these formats.
    EXPECT_EQ(surface->ColorKey(), i == 1 ? c.white_key : 0u) << "item " << i;
    const SurfaceView v = surface->View();
    EXPECT_EQ(v.format, c.format);
    // Black and white pictures: every pixel equals one of the two keys.
    int black = 0;
    int whites = 0;
    for (int y = 0; y < v.height; ++y) {
      for (int x = 0; x < v.width; ++x) {
        const std::uint32_t p = ReadPixel(v, x, y);
        // Colour keying needs an exact match, so a pixel one bit away from the key would be drawn
        // instead of skipped. Stray padding bits would fail here too.
        ASSERT_TRUE(p == 0 || p == white) << "item " << i << " at " << x << "," << y;
        (p == 0 ? black : whites) += 1;
      }
    }
    // Both colours must occur; a surface that was never filled would otherwise pass as all black.
    EXPECT_GT(black, 0);
    EXPECT_GT(whites, 0);
  }
}

// White sets just the colour bits: 5 + 6 + 5 = 16 bits give 0xFFFF, 3 x 5 = 15 bits give 0x7FFF,
// and both 8-bit-per-channel formats give 0xFFFFFF, with the spare byte of kXrgb8888 left at zero.
INSTANTIATE_TEST_SUITE_P(Formats, ColourKeys,
                         ::testing::Values(KeyCase{&kRgb565, 0xFFFF}, KeyCase{&kRgb555, 0x7FFF},
                                           KeyCase{&kXrgb8888, 0xFFFFFF},
                                           KeyCase{&kRgb888, 0xFFFFFF}),
                         [](const auto& info) { return std::string(info.param.format->name); });

TEST(PictureList, AnItemWhosePictureCannotBeReadStaysWithoutPictureAndSurface) {
  MemoryBackend backend;
  TApplication application(backend, "/usr/bin/abc");
  TDXForm form(application, "Fenetre");
  TDXDraw dxdraw(form, *StoredFormDescription("Fenetre").Child("DXDraw"));
  const ObjectDescription d = ParseFormDescription(
      "object ImageList: TDXImageList\n"
      "  object Missing: TPictureCollectionItem\n"
      "    Picture.Data = file 'no-such.rec'\n"
      "  end\n"
      "  object Letter: TPictureCollectionItem\n"
      "    Picture.Data = file 'a.rec'\n"
      "  end\n"
      "end\n");
  // Declared before the list, whose callback holds a reference to it.
  std::vector<std::string> reported;
  TDXImageList images(d, &dxdraw,
                      [&](const std::exception& error) { reported.push_back(error.what()); });
  // The failure is reported once, during construction and before Initialize, and does not stop the
  // next item from loading.
  EXPECT_EQ(reported, std::vector<std::string>{"Erreur de lecture du flux"});
  dxdraw.Initialize();
  // The failed item keeps its place at index 0, so the items after it do not shift.
  EXPECT_EQ(images.Items(0).Width(), 0);
  EXPECT_EQ(images.Items(0).Height(), 0);
  EXPECT_EQ(images.Items(0).SurfaceCount(), 0u);
  EXPECT_EQ(images.Items(1).SurfaceCount(), 1u);
  // Drawing the item without a picture draws nothing.
  Surface dest(8, 8, kXrgb8888);
  // A marker in the corner: the target rectangle below covers the whole 8x8 surface, so drawing
  // that touched this pixel with another colour would be noticed.
  WritePixel(dest.View(), 0, 0, 0xABCDEF);
  images.Items(0).StretchBlend(dest.View(), Rect{0, 0, 8, 8}, 0, 255);
  EXPECT_EQ(ReadPixel(dest.View(), 0, 0), 0xABCDEFu);
}

}  // namespace
}  // namespace abc::scene

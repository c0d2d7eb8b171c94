#include "platform/text/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/utf8.h"

namespace abc {
namespace {

// FreeType positions are 26.6 fixed point.
constexpr int kSubpixelBits = 6;
constexpr FT_Pos kHalfPixel = FT_Pos{1} << (kSubpixelBits - 1);

// Rounds a 26.6 value to the nearest whole pixel, halves upwards (the shift is
// arithmetic for negative values, as C++20 guarantees).
int RoundToPixels(FT_Pos value) {
  return static_cast<int>((value + kHalfPixel) >> kSubpixelBits);
}

// A bitmap of a gray embedded strike counts a pixel as ink from this level on.
constexpr std::uint8_t kGrayInkThreshold = 128;
constexpr int kBitsPerByte = 8;
constexpr unsigned kTopBitOfByte = 0x80;

struct Glyph {
  FT_UInt index = 0;  // the face's glyph index, for kerning
  int advance_px = 0;
  int left_px = 0;  // from the pen position to the bitmap's left column
  int top_px = 0;   // from the baseline up to the bitmap's top row
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> ink;  // width * rows, row by row; non-zero where the glyph is set
};

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// Copies the rendered bitmap of the glyph slot into `glyph`, one byte a pixel.
void CopyInk(const FT_Bitmap& bitmap, Glyph& glyph) {
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.ink.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows), 0);
  if (glyph.ink.empty() || bitmap.buffer == nullptr) {
    glyph.width = 0;
    glyph.rows = 0;
    return;
  }
  // A negative pitch means the rows are stored from the bottom up.
  const int pitch = bitmap.pitch;
  const int stride = pitch < 0 ? -pitch : pitch;
  for (int y = 0; y < glyph.rows; ++y) {
    const int stored_row = pitch < 0 ? glyph.rows - 1 - y : y;
    const std::uint8_t* src = bitmap.buffer + static_cast<std::ptrdiff_t>(stored_row) * stride;
    std::uint8_t* dst = glyph.ink.data() + static_cast<std::size_t>(y) * glyph.width;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = 0; x < glyph.width; ++x) {
        dst[x] = (src[x / kBitsPerByte] & (kTopBitOfByte >> (x % kBitsPerByte))) != 0;
      }
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      for (int x = 0; x < glyph.width; ++x) {
        dst[x] = src[x] >= kGrayInkThreshold;
      }
    }
  }
}

// Opens the first face of `file` that can be set to the pixel height.
FacePtr OpenFace(FT_Library library, const char* file, int face_index, int pixel_height) {
  FT_Face raw_face = nullptr;
  if (FT_New_Face(library, file, face_index, &raw_face) != 0) {
    return nullptr;
  }
  FacePtr face(raw_face);
  if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixel_height)) != 0) {
    return nullptr;
  }
  // Faces without a Unicode character map keep their default one; their text
  // comes out as missing-glyph boxes but nothing fails.
  FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE);
  return face;
}

template <int kBytes>
void BlitGlyph(const SurfaceView& target, const Glyph& glyph, int left, int top,
               std::uint32_t raw_colour) {
  // Clip the glyph's box to the surface once; the loops below need no checks.
  const Rect clipped = Rect::FromSize(left, top, glyph.width, glyph.rows)
                           .Intersect(Rect{0, 0, target.width, target.height});
  if (clipped.Empty()) {
    return;
  }
  for (int y = clipped.top; y < clipped.bottom; ++y) {
    const std::uint8_t* src =
        glyph.ink.data() + static_cast<std::size_t>(y - top) * glyph.width + (clipped.left - left);
    std::uint8_t* dst = target.Row(y) + static_cast<std::ptrdiff_t>(clipped.left) * kBytes;
    for (int x = clipped.left; x < clipped.right; ++x, ++src, dst += kBytes) {
      if (*src != 0) {
        StorePixel<kBytes>(dst, raw_colour);
      }
    }
  }
}

}  // namespace

struct Font::Impl {
  LibraryPtr library;
  FacePtr face;  // declared after the library, so it is released first
  std::string file;
  int ascent_px = 0;
  int descent_px = 0;
  bool has_kerning = false;
  // Rendered glyphs by code point, filled on first use: the program draws the
  // same few strings again and again, and a redraw allocates nothing.
  mutable std::unordered_map<char32_t, Glyph> glyphs;

  const Glyph& GlyphFor(char32_t code_point) const {
    const auto found = glyphs.find(code_point);
    if (found != glyphs.end()) {
      return found->second;
    }
    Glyph glyph;
    glyph.index = FT_Get_Char_Index(face.get(), code_point);
    // Monochrome hinting fits the outlines to whole pixels for on/off output;
    // a glyph that fails to load or render is kept as an empty one of no width.
    if (FT_Load_Glyph(face.get(), glyph.index, FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
      const FT_GlyphSlot slot = face->glyph;
      // Hinted advances are whole pixels already; rounding only drops the zero fraction.
      glyph.advance_px = RoundToPixels(slot->advance.x);
      glyph.left_px = slot->bitmap_left;
      glyph.top_px = slot->bitmap_top;
      CopyInk(slot->bitmap, glyph);
    }
    return glyphs.emplace(code_point, std::move(glyph)).first->second;
  }

  int KerningPx(const Glyph* previous, const Glyph& next) const {
    if (!has_kerning || previous == nullptr) {
      return 0;
    }
    FT_Vector delta{};
    if (FT_Get_Kerning(face.get(), previous->index, next.index, FT_KERNING_DEFAULT, &delta) != 0) {
      return 0;
    }
    // Default kerning is grid-fitted; rounding only drops the zero fraction.
    return RoundToPixels(delta.x);
  }

  // Calls visit(glyph, pen_x) for each code point of `utf8`, pen_x being the
  // glyph's origin relative to the start of the line, and returns the line's
  // advance width.
  template <typename Visit>
  int ForEachGlyph(std::string_view utf8, Visit&& visit) const {
    int pen_x = 0;
    const Glyph* previous = nullptr;
    for (std::size_t offset = 0; offset < utf8.size();) {
      const Glyph& glyph = GlyphFor(NextCodePoint(utf8, offset));
      pen_x += KerningPx(previous, glyph);
      visit(glyph, pen_x);
      pen_x += glyph.advance_px;
      previous = &glyph;
    }
    return pen_x;
  }

  // The end of the longest run of whole code points from the start of `utf8`
  // that fits in `width_px`, at least one code point so that layout always
  // advances.
  std::size_t FittingPrefix(std::string_view utf8, int width_px) const {
    int pen_x = 0;
    const Glyph* previous = nullptr;
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < utf8.size();) {
      std::size_t next = offset;
      const Glyph& glyph = GlyphFor(NextCodePoint(utf8, next));
      pen_x += KerningPx(previous, glyph) + glyph.advance_px;
      if (pen_x > width_px && end > 0) {
        break;
      }
      end = next;
      offset = next;
      previous = &glyph;
    }
    return end;
  }

  // Draws the glyphs of one line with the pen starting at (x, baseline_y).
  template <int kBytes>
  void DrawRun(const SurfaceView& target, int x, int baseline_y, std::string_view utf8,
               std::uint32_t raw_colour) const {
    ForEachGlyph(utf8, [&](const Glyph& glyph, int pen_x) {
      BlitGlyph<kBytes>(target, glyph, x + pen_x + glyph.left_px, baseline_y - glyph.top_px,
                        raw_colour);
    });
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Open(std::string_view family, int pixel_height) {
  if (pixel_height <= 0) {
    return nullptr;
  }
  // A configuration of our own, released once the face is chosen: the library's
  // shared default configuration would stay allocated until the process ends.
  std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  if (!config || !pattern) {
    return nullptr;
  }
  const std::string family_name(family);
  FcPatternAddString(pattern.get(), FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family_name.c_str()));
  FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, pixel_height);
  FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  // The candidates best first: the closest match may be a file FreeType cannot
  // open or a bitmap font without this size, and then the next one is taken.
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, FontSetDeleter> candidates(
      FcFontSort(config.get(), pattern.get(), FcTrue, nullptr, &result));
  if (!candidates) {
    return nullptr;
  }

  auto impl = std::make_unique<Impl>();
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) {
    return nullptr;
  }
  impl->library.reset(raw_library);
  for (int i = 0; i < candidates->nfont && !impl->face; ++i) {
    FcChar8* file = nullptr;
    int face_index = 0;
    if (FcPatternGetString(candidates->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    FcPatternGetInteger(candidates->fonts[i], FC_INDEX, 0, &face_index);
    const char* path = reinterpret_cast<const char*>(file);
    impl->face = OpenFace(impl->library.get(), path, face_index, pixel_height);
    if (impl->face) {
      impl->file = path;
    }
  }
  if (!impl->face) {
    return nullptr;
  }

  const FT_Face face = impl->face.get();
  FT_Pos ascender = face->size->metrics.ascender;
  FT_Pos descender = face->size->metrics.descender;
  if (FT_IS_SCALABLE(face)) {
    // The face's own design values scaled exactly: the size metrics of hinted
    // faces are already rounded outwards, which would add a pixel to the line.
    ascender = FT_MulFix(face->ascender, face->size->metrics.y_scale);
    descender = FT_MulFix(face->descender, face->size->metrics.y_scale);
  }
  // Ascent and descent are each rounded to the nearest pixel, so the baseline
  // sits on a whole row and the line height is their sum.
  impl->ascent_px = RoundToPixels(ascender);
  impl->descent_px = RoundToPixels(-descender);
  impl->has_kerning = FT_HAS_KERNING(face);
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

int Font::LineHeight() const {
  return impl_->ascent_px + impl_->descent_px;
}

int Font::Ascent() const {
  return impl_->ascent_px;
}

int Font::TextWidth(std::string_view utf8) const {
  return impl_->ForEachGlyph(utf8, [](const Glyph&, int) {});
}

void Font::DrawLine(const SurfaceView& target, int x, int y, std::string_view utf8,
                    std::uint32_t raw_colour) const {
  if (target.Empty() || utf8.empty()) {
    return;
  }
  const int baseline_y = y + impl_->ascent_px;
  WithPixelSize(*target.format, [&](auto bytes) {
    impl_->DrawRun<bytes()>(target, x, baseline_y, utf8, raw_colour);
  });
}

std::size_t Font::FittingPrefix(std::string_view utf8, int width_px) const {
  return impl_->FittingPrefix(utf8, width_px);
}

std::string_view Font::FaceFile() const {
  return impl_->file;
}

}  // namespace abc

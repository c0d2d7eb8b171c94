#include "scene/picture_list.h"

#include <new>
#include <string>

#include "assets/assets.h"
#include "platform/errors.h"

namespace abc::scene {

// ---------------------------------------------------------------- TDirectDrawSurface

TDirectDrawSurface::TDirectDrawSurface(const TDIB& picture, const Rect& rect,
                                       const PixelFormat& format, std::uint32_t transparent_bgr) {
  try {
    pixels_ = Surface(rect.Width(), rect.Height(), format);
  } catch (const std::bad_alloc&) {
    throw EDirectDrawSurfaceError(FormatMessage("%s cannot be made", std::string("Surface")));
  }
  // A pixel-for-pixel copy, converted to the surface's format.
  const SurfaceView v = pixels_.View();
  for (int y = 0; y < rect.Height(); ++y) {
    const std::uint32_t* src =
        &picture.pixels[static_cast<std::size_t>(rect.top + y) * picture.width + rect.left];
    for (int x = 0; x < rect.Width(); ++x) {
      const std::uint32_t rgb = src[x];
      WritePixel(v, x, y, PackRgb(format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
  }
  // The key goes through the same conversion, so pixels of the key colour
  // equal it exactly.
  color_key_ = PackColorRef(format, transparent_bgr);
  // The turn cache only saves work: without memory for it the picture is
  // drawn without one.
  try {
    turns_ = std::make_unique<TurnCache>(pixels_.View(), color_key_);
  } catch (const std::bad_alloc&) {
    turns_.reset();
  }
}

// ---------------------------------------------------------------- TPictureCollectionItem

std::int32_t TPictureCollectionItem::Width() const {
  if (PatternWidth > 0) return PatternWidth;
  return Picture ? Picture->width : 0;
}

std::int32_t TPictureCollectionItem::Height() const {
  if (PatternHeight > 0) return PatternHeight;
  return Picture ? Picture->height : 0;
}

const TDirectDrawSurface* TPictureCollectionItem::PatternSurface(std::size_t pattern) const {
  if (pattern >= patterns_.size()) return nullptr;
  return surfaces_[patterns_[pattern].surface].get();
}

void TPictureCollectionItem::Finalize() {
  patterns_.clear();
  surfaces_.clear();
  initialized_ = false;
}

void TPictureCollectionItem::Restore(const PixelFormat& format) {
  patterns_.clear();
  surfaces_.clear();
  if (!Picture) return;
  // The pictures here are always drawn whole: one pattern on one surface.
  // Pattern grids are not used by the piece, so a pattern size different
  // from the picture's still yields the whole picture as its one pattern.
  const Rect whole{0, 0, Picture->width, Picture->height};
  auto surface = std::make_unique<TDirectDrawSurface>(*Picture, whole, format, TransparentColor);
  surfaces_.push_back(std::move(surface));
  patterns_.push_back(PatternRect{whole, 0});
}

bool TPictureCollectionItem::PatternFor(std::int32_t index, Pattern& out) const {
  if (!initialized_ || index < 0 || static_cast<std::size_t>(index) >= patterns_.size()) {
    return false;
  }
  const PatternRect& p = patterns_[static_cast<std::size_t>(index)];
  TDirectDrawSurface& s = *surfaces_[p.surface];
  out.surface = s.View();
  out.rect = p.rect;
  out.transparent = Transparent;
  out.color_key = s.ColorKey();
  out.turn_cache = s.Turns();
  return true;
}

void TPictureCollectionItem::StretchBlend(const SurfaceView& dest, const Rect& dest_rect,
                                          std::int32_t pattern_index, std::int32_t alpha,
                                          const DrawNotes& notes) const {
  Pattern pattern;
  if (PatternFor(pattern_index, pattern)) {
    scene::StretchBlend(dest, dest_rect, pattern, alpha, notes);
  }
}

void TPictureCollectionItem::RotateBlend(const SurfaceView& dest, std::int32_t x, std::int32_t y,
                                         std::int32_t width, std::int32_t height,
                                         std::int32_t pattern_index, double center_x,
                                         double center_y, std::int32_t angle, std::int32_t alpha,
                                         const DrawNotes& notes) const {
  Pattern pattern;
  if (PatternFor(pattern_index, pattern)) {
    scene::RotateBlend(dest, x, y, width, height, pattern, center_x, center_y, angle, alpha, notes);
  }
}

// ---------------------------------------------------------------- TDXImageList

TDXImageList::TDXImageList(const ObjectDescription& description, TDXDraw* dxdraw,
                           const std::function<void(const std::exception&)>& report) {
  // An item's description also says where its surface is to be kept
  // (SystemMemory); every surface here is in the program's own memory, so
  // that is not read.
  for (const ObjectDescription& d : description.children) {
    auto item = std::make_unique<TPictureCollectionItem>();
    item->PatternHeight = d.Integer("PatternHeight", 0);
    item->PatternWidth = d.Integer("PatternWidth", 0);
    item->Transparent = d.Boolean("Transparent", true);
    item->TransparentColor = d.Colour("TransparentColor", 0);
    if (const PropertyValue* data = d.Find("Picture.Data");
        data != nullptr && data->kind == PropertyValue::Kind::kAsset) {
      try {
        item->Picture = ReadPictureRecord(assets::Find(data->text));
      } catch (const std::exception& error) {
        report(error);
      }
    }
    items_.push_back(std::move(item));
  }
  // Linking to a drawing surface that is not initialised yet does nothing more.
  dxdraw_ = dxdraw;
  if (dxdraw_ != nullptr) dxdraw_->AddClient(this);
}

TDXImageList::~TDXImageList() {
  if (dxdraw_ != nullptr) dxdraw_->RemoveClient(this);
}

TPictureCollectionItem& TDXImageList::Items(std::int32_t index) {
  if (index < 0 || index >= Count()) {
    throw EListError(
        FormatMessage("Index de liste hors limites (%d)", static_cast<long long>(index)));
  }
  return *items_[static_cast<std::size_t>(index)];
}

void TDXImageList::ReleaseSurfaces() {
  for (auto& item : items_) item->Finalize();
  collection_surface_ = nullptr;
}

void TDXImageList::DXDrawNotify(TDXDraw& sender, DXDrawNotification notification) {
  switch (notification) {
    case DXDrawNotification::kInitialize:
      ReleaseSurfaces();
      collection_surface_ = &sender;
      for (auto& item : items_) {
        item->Finalize();
        item->Initialize();
      }
      break;
    case DXDrawNotification::kRestore:
      for (auto& item : items_) {
        if (!item->Picture) continue;
        if (!item->Initialized()) {
          if (!sender.Initialized()) continue;
          item->Initialize();
        }
        item->Restore(sender.Format());
      }
      break;
    case DXDrawNotification::kFinalize:
      ReleaseSurfaces();
      break;
    case DXDrawNotification::kBackSurfaceMade:
      // The pictures' surfaces are their own: a new back surface leaves
      // them as they are.
      break;
    case DXDrawNotification::kDestroy:
      if (dxdraw_ == &sender) {
        ReleaseSurfaces();
        sender.RemoveClient(this);
        dxdraw_ = nullptr;
      }
      break;
  }
}

}  // namespace abc::scene

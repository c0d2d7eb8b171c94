// The picture list: stored pictures, and for each one the surface it is drawn
// from, made anew in the drawing surface's pixel format at every restore.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/draw/draw_surface.h"
#include "platform/forms/form_description.h"
#include "scene/dib.h"
#include "scene/draw_ops.h"
#include "scene/turn_cache.h"

namespace abc::scene {

// A picture's surface with its source colour key, and the turn cache of the two.
class TDirectDrawSurface {
 public:
  TDirectDrawSurface(const TDIB& picture, const Rect& rect, const PixelFormat& format,
                     std::uint32_t transparent_bgr);
  SurfaceView View() const { return pixels_.View(); }
  std::uint32_t ColorKey() const { return color_key_; }
  TurnCache* Turns() { return turns_.get(); }  // null when it could not be made

 private:
  Surface pixels_;
  std::uint32_t color_key_ = 0;
  std::unique_ptr<TurnCache> turns_;
};

class TPictureCollectionItem {
 public:
  std::int32_t PatternHeight = 0;
  std::int32_t PatternWidth = 0;
  std::optional<TDIB> Picture;
  bool Transparent = true;
  std::uint32_t TransparentColor = 0;  // 0x00BBGGRR

  // Pattern size: the pattern's own when above 0, else the picture's; 0
  // without a picture.
  std::int32_t Width() const;
  std::int32_t Height() const;

  bool Initialized() const { return initialized_; }
  std::size_t PatternCount() const { return patterns_.size(); }
  std::size_t SurfaceCount() const { return surfaces_.size(); }
  const TDirectDrawSurface* PatternSurface(std::size_t pattern) const;

  // The draws of draw_ops.h with this item's pattern.
  void StretchBlend(const SurfaceView& dest, const Rect& dest_rect, std::int32_t pattern_index,
                    std::int32_t alpha, const DrawNotes& notes = {}) const;
  void RotateBlend(const SurfaceView& dest, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t pattern_index, double center_x,
                   double center_y, std::int32_t angle, std::int32_t alpha,
                   const DrawNotes& notes = {}) const;

  // Used by the list.
  void Initialize() { initialized_ = true; }
  void Finalize();
  void Restore(const PixelFormat& format);

 private:
  bool PatternFor(std::int32_t index, Pattern& out) const;

  struct PatternRect {
    Rect rect;
    std::size_t surface;
  };
  bool initialized_ = false;
  std::vector<PatternRect> patterns_;
  std::vector<std::unique_ptr<TDirectDrawSurface>> surfaces_;
};

class TDXImageList : public DXDrawClient {
 public:
  // Reads the items and their pictures from the stored description; a
  // picture that cannot be read is reported through `report` and its item
  // stays without a picture.
  TDXImageList(const ObjectDescription& description, TDXDraw* dxdraw,
               const std::function<void(const std::exception&)>& report);
  ~TDXImageList() override;
  TDXImageList(const TDXImageList&) = delete;
  TDXImageList& operator=(const TDXImageList&) = delete;

  // Item i; outside the list an EListError.
  TPictureCollectionItem& Items(std::int32_t index);
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  TDXDraw* DXDraw() const { return dxdraw_; }

  void DXDrawNotify(TDXDraw& sender, DXDrawNotification notification) override;

 private:
  void ReleaseSurfaces();
  TDXDraw* dxdraw_ = nullptr;              // the linked drawing surface
  TDXDraw* collection_surface_ = nullptr;  // the one the items were prepared on
  std::vector<std::unique_ptr<TPictureCollectionItem>> items_;
};

}  // namespace abc::scene

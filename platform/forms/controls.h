// The plain controls: a panel, a one-line label and a read-only text area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/control.h"

namespace abc {

class Font;

// A plain container control with an optional background.
class TPanel : public TControl {
 public:
  TPanel(TForm& form, TControl* parent, const ObjectDescription& description);
  void Paint(const SurfaceView& window_pixels) override;
  std::uint32_t Color = 0;
};

// One line of text that sizes itself to its caption. Finding and loading its
// font takes a while and nothing on the screen needs it at first: the label
// gets its font, and with it its size, once the application is idle, or when
// it is painted first, whichever comes first.
class TLabel : public TControl {
 public:
  TLabel(TForm& form, TControl* parent, const ObjectDescription& description);
  ~TLabel() override;
  void Paint(const SurfaceView& window_pixels) override;
  const std::string& Caption() const { return caption_; }

  std::uint32_t Color = 0;
  std::uint32_t FontColor = 0xFFFFFF;

 private:
  void LoadFont();
  void AdjustSize();
  std::string caption_;
  bool auto_size_ = true;
  std::string font_family_;
  int font_height_px_ = 0;
  bool font_loaded_ = false;
  const Font* font_ = nullptr;
};

// A read-only multi-line text area: left-aligned, wrapped, no scroll bars.
class TRichEdit : public TControl {
 public:
  TRichEdit(TForm& form, TControl* parent, const ObjectDescription& description);
  void Paint(const SurfaceView& window_pixels) override;

  struct TStrings {
    std::vector<std::string> items;
    void Clear() { items.clear(); }
    void Add(std::string line) { items.push_back(std::move(line)); }
  } Lines;

  std::uint32_t Color = 0;
  std::uint32_t FontColor = 0xFFFFFF;

 private:
  const Font* font_ = nullptr;
};

}  // namespace abc

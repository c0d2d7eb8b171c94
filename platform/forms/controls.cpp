#include "platform/forms/controls.h"

#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "platform/forms/message_loop.h"
#include "platform/text/font.h"
#include "platform/text/font_cache.h"
#include "platform/text/layout.h"

namespace abc {

namespace {

// Font heights are stored as negative character heights, in the program's
// own pixels; the text is drawn by the font at the height that takes on the
// screen, so that it stays sharp however large the window system's scale.
int CharacterHeight(const ObjectDescription& d, PixelScale scale) {
  const int height = d.Integer("Font.Height", -11);
  return scale.ToScreen(height < 0 ? -height : height);
}

}  // namespace

TPanel::TPanel(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
}

void TPanel::Paint(const SurfaceView& window_pixels) {
  FillRect(window_pixels, ScreenRectInForm(), PackColorRef(*window_pixels.format, Color));
  TControl::Paint(window_pixels);
}

TLabel::TLabel(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
  FontColor = description.Colour("Font.Color", 0x000000);
  auto_size_ = description.Boolean("AutoSize", true);
  font_family_ = description.String("Font.Name", "MS Sans Serif");
  font_height_px_ = CharacterHeight(description, form.Scale());
  caption_ = description.String("Caption", "");
  form.Application().Loop().RunWhenIdle(this, [this] { LoadFont(); });
}

TLabel::~TLabel() {
  form_.Application().Loop().CancelIdleTasks(this);
}

void TLabel::LoadFont() {
  if (font_loaded_) return;
  font_loaded_ = true;
  font_ = form_.Application().Fonts().Find(font_family_, font_height_px_);
  AdjustSize();
}

void TLabel::AdjustSize() {
  // The label is exactly as large as its text (in whole pixels of the
  // program's own that hold it); without a font (or before it has one) it
  // keeps the size its description gives.
  if (!auto_size_ || font_ == nullptr) return;
  const PixelScale scale = form_.Scale();
  SetBounds(Rect::FromSize(Left(), Top(), scale.FromScreenCovering(font_->TextWidth(caption_)),
                           scale.FromScreenCovering(font_->LineHeight())));
}

void TLabel::Paint(const SurfaceView& window_pixels) {
  LoadFont();
  const Rect whole = ScreenRectInForm();
  const Rect r = whole.Intersect(window_pixels.Whole());
  if (r.Empty()) return;
  FillRect(window_pixels, r, PackColorRef(*window_pixels.format, Color));
  if (font_ == nullptr) return;
  font_->DrawLine(SubView(window_pixels, r), whole.left - r.left, whole.top - r.top, caption_,
                  PackColorRef(*window_pixels.format, FontColor));
}

TRichEdit::TRichEdit(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
  FontColor = description.Colour("Font.Color", 0x000000);
  font_ = form.Application().Fonts().Find(description.String("Font.Name", "MS Sans Serif"),
                                          CharacterHeight(description, form.Scale()));
}

void TRichEdit::Paint(const SurfaceView& window_pixels) {
  const Rect box = ScreenRectInForm();
  FillRect(window_pixels, box, PackColorRef(*window_pixels.format, Color));
  if (font_ == nullptr) return;
  DrawParagraphs(*font_, window_pixels, box, Lines.items,
                 PackColorRef(*window_pixels.format, FontColor));
}

}  // namespace abc

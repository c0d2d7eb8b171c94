#include "platform/forms/controls.h"

#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "platform/forms/message_loop.h"
#include "platform/text/font.h"
#include "platform/text/font_cache.h"
#include "platform/text/layout.h"

namespace abc {

namespace {

// Font heights are stored as negative character heights.
int CharacterHeight(const ObjectDescription& d) {
  const int height = d.Integer("Font.Height", -11);
  return height < 0 ? -height : height;
}

}  // namespace

TPanel::TPanel(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
}

void TPanel::Paint(const SurfaceView& window_pixels) {
  FillRect(window_pixels, ClientRectInForm(), PackColorRef(*window_pixels.format, Color));
  TControl::Paint(window_pixels);
}

TLabel::TLabel(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
  FontColor = description.Colour("Font.Color", 0x000000);
  auto_size_ = description.Boolean("AutoSize", true);
  font_family_ = description.String("Font.Name", "MS Sans Serif");
  font_height_px_ = CharacterHeight(description);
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
  // The label is exactly as large as its text; without a font (or before it
  // has one) it keeps the size its description gives.
  if (!auto_size_ || font_ == nullptr) return;
  SetBounds(Rect::FromSize(Left(), Top(), font_->TextWidth(caption_), font_->LineHeight()));
}

void TLabel::Paint(const SurfaceView& window_pixels) {
  LoadFont();
  const Rect r = ClientRectInForm().Intersect(window_pixels.Whole());
  if (r.Empty()) return;
  FillRect(window_pixels, r, PackColorRef(*window_pixels.format, Color));
  if (font_ == nullptr) return;
  const Rect whole = ClientRectInForm();
  font_->DrawLine(SubView(window_pixels, r), whole.left - r.left, whole.top - r.top, caption_,
                  PackColorRef(*window_pixels.format, FontColor));
}

TRichEdit::TRichEdit(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
  FontColor = description.Colour("Font.Color", 0x000000);
  font_ = form.Application().Fonts().Find(description.String("Font.Name", "MS Sans Serif"),
                                          CharacterHeight(description));
}

void TRichEdit::Paint(const SurfaceView& window_pixels) {
  const Rect box = ClientRectInForm();
  FillRect(window_pixels, box, PackColorRef(*window_pixels.format, Color));
  if (font_ == nullptr) return;
  DrawParagraphs(*font_, window_pixels, box, Lines.items,
                 PackColorRef(*window_pixels.format, FontColor));
}

}  // namespace abc

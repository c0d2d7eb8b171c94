/*
 * Makes one cursor with nothing to draw and sets it on windows whose spec hides the pointer; the
 * display must stay open until the destructor has freed it.
 */
#include "platform/x11/desktop/hidden_pointer.h"

namespace abc::x11 {
namespace {

constexpr int kBlankCursorSize = 1;

}  // namespace

HiddenPointer::HiddenPointer(Display* display) : display_(display) {
  static constexpr char kBlankBits[] = {0};
  const Pixmap blank = XCreateBitmapFromData(display_, DefaultRootWindow(display_), kBlankBits,
                                             kBlankCursorSize, kBlankCursorSize);
  XColor black{};
  // The mask, the same bitmap, has no bit set, so black never shows.
  blank_ = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
  XFreePixmap(display_, blank);
}

HiddenPointer::~HiddenPointer() {
  if (blank_ != 0) XFreeCursor(display_, blank_);
}

void HiddenPointer::Apply(const WindowRecord& record) {
  if (record.spec.pointer == PointerStyle::kHidden) {
    XDefineCursor(display_, record.xwindow, blank_);
  }
}

}  // namespace abc::x11

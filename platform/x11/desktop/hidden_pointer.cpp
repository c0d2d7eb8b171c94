#include "platform/x11/desktop/hidden_pointer.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

namespace abc::x11 {
namespace {

constexpr int kBlankCursorSize = 1;

}  // namespace

HiddenPointer::HiddenPointer(Display* display) : display_(display) {
  static constexpr char kBlankBits[] = {0};
  const Pixmap blank = XCreateBitmapFromData(display_, DefaultRootWindow(display_), kBlankBits,
                                             kBlankCursorSize, kBlankCursorSize);
  // The cursor is asked for in the protocol's own request, through the
  // connection under Xlib: Xlib's own way first loads a cursor-theme
  // library, which asks the server two questions and waits for both, for a
  // cursor of one blank pixel. Xlib hands its pending requests over first,
  // so the bitmap exists when the cursor is made from it.
  xcb_connection_t* connection = XGetXCBConnection(display_);
  const xcb_cursor_t cursor = xcb_generate_id(connection);
  xcb_create_cursor(connection, cursor, static_cast<xcb_pixmap_t>(blank),
                    static_cast<xcb_pixmap_t>(blank), 0, 0, 0, 0, 0, 0, 0, 0);
  blank_ = cursor;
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

#include "platform/x11/desktop/hidden_pointer.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace abc::x11 {
namespace {

constexpr std::uint16_t kBlankCursorSize = 1;
constexpr std::uint8_t kBitmapDepth = 1;

}  // namespace

HiddenPointer::HiddenPointer(Display* display) : display_(display) {
  // The blank bitmap and the cursor are made with the protocol's own
  // requests, through the connection under Xlib, none of which waits for an
  // answer. Xlib's own way would load a cursor-theme library (which notices
  // every bitmap the program makes, and asks the server two questions for a
  // cursor) for a cursor of one blank pixel. Xlib hands its pending
  // requests over before these, so they keep their order.
  xcb_connection_t* connection = XGetXCBConnection(display_);
  const xcb_pixmap_t blank = xcb_generate_id(connection);
  xcb_create_pixmap(connection, kBitmapDepth, blank,
                    static_cast<xcb_drawable_t>(DefaultRootWindow(display_)), kBlankCursorSize,
                    kBlankCursorSize);
  const xcb_gcontext_t eraser = xcb_generate_id(connection);
  const std::uint32_t clear = 0;
  xcb_create_gc(connection, eraser, blank, XCB_GC_FOREGROUND, &clear);
  const xcb_rectangle_t whole{0, 0, kBlankCursorSize, kBlankCursorSize};
  xcb_poly_fill_rectangle(connection, blank, eraser, 1, &whole);
  // The blank bitmap is both the picture and its mask: no pixel shows.
  const xcb_cursor_t cursor = xcb_generate_id(connection);
  xcb_create_cursor(connection, cursor, blank, blank, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_gc(connection, eraser);
  xcb_free_pixmap(connection, blank);
  blank_ = cursor;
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

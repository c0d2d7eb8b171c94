/*
 * Turns window-management requests and questions into Xlib calls on one display connection,
 * against the root window and shape support found at construction. Requests such as mapping,
 * configuring or changing a property are queued and return nothing to the caller, so a server
 * error for them surfaces in the process's X error handler. Questions wait for the server's reply,
 * which also sends whatever was queued before them; where one can fail, the result is an empty
 * optional, list or string. Flush pushes queued requests out when no question follows.
 */
#include "platform/x11/wm/xlib_server.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <cstdint>

#include "platform/x11/common/x_event_wait.h"

namespace abc::x11::wm {
namespace {

// Reads a list property of `kFormat`-bit items into `Item`s.
template <typename Item, int kFormat>
std::vector<Item> ReadList(Display* display, ::Window window, Atom property, Atom type) {
  // Far more than any list the rules read (a manager's supported names, the
  // stacking list of a busy desktop).
  constexpr long kLongestList = 4096;
  // The read limit counts 32-bit units whatever the format: 4096 items of 32 bits, or 16384 single
  // bytes. A longer property comes back cut at that point, with `after` holding the bytes left
  // unread.
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<Item> items;
  // Success alone proves little: a missing property also succeeds, with type None and format 0,
  // and a property of another type succeeds with no items. Both checks must pass before `data` is
  // read as `Item`s.
  if (XGetWindowProperty(display, window, property, 0, kLongestList, False, type, &actual_type,
                         &format, &count, &after, &data) == Success &&
      actual_type == type && format == kFormat) {
    if constexpr (kFormat == kPropertyFormat32) {
      // Xlib hands out 32-bit items as longs.
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      items.assign(values, values + count);
    } else {
      items.assign(data, data + count);
    }
  }
  // Xlib can allocate the buffer even when the type or format did not match, so it is freed
  // outside the branch.
  if (data != nullptr) XFree(data);
  return items;
}

}  // namespace

XlibServer::XlibServer(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
  int event_base = 0;
  int error_base = 0;
  // The extension must be asked for before any shape request is made; the two bases are required
  // outputs that nothing here uses.
  shapes_ = XShapeQueryExtension(display_, &event_base, &error_base) != 0;
}

void XlibServer::MapRaised(::Window xwindow) {
  XMapRaised(display_, xwindow);
}

// Besides unmapping, XWithdrawWindow sends the root a synthetic UnmapNotify, so a window manager
// notices the withdrawal even of a window that was already unmapped, such as an iconified one.
void XlibServer::Withdraw(::Window xwindow) {
  XWithdrawWindow(display_, xwindow, DefaultScreen(display_));
}

void XlibServer::Raise(::Window xwindow) {
  XRaiseWindow(display_, xwindow);
}

void XlibServer::Configure(::Window xwindow, unsigned int mask, const XWindowChanges& changes) {
  XWindowChanges copy = changes;
  XConfigureWindow(display_, xwindow, mask, &copy);
}

// The server consults this attribute when the window is mapped, so it has to be set before
// MapRaised to keep the window manager from intercepting the map.
void XlibServer::SetOverrideRedirect(::Window xwindow) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(display_, xwindow, CWOverrideRedirect, &attributes);
}

// The position is relative to the new parent. A mapped window is unmapped and mapped again by the
// server along the way, which produces the matching events.
void XlibServer::Reparent(::Window xwindow, ::Window parent, int x, int y) {
  XReparentWindow(display_, xwindow, parent, x, y);
}

// The server ignores a time earlier than the last focus change. If the window later stops being
// viewable, focus passes to its closest viewable ancestor.
void XlibServer::SetInputFocus(::Window xwindow, Time time) {
  XSetInputFocus(display_, xwindow, RevertToParent, time);
}

void XlibServer::SendToRoot(const XEvent& message) {
  XEvent copy = message;
  // The two masks deliver the event to clients that selected either one on the root, which is how
  // a window manager receives client messages. XSendEvent takes a non-const pointer, hence the
  // copy.
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &copy);
}

// This replaces the connection's whole event mask on the window, so `mask` must include the events
// already wanted there.
void XlibServer::SelectInput(::Window xwindow, long mask) {
  XSelectInput(display_, xwindow, mask);
}

void XlibServer::ChangeProperty(::Window xwindow, Atom property, Atom type, int format,
                                const void* items, int count) {
  XChangeProperty(display_, xwindow, property, type, format, PropModeReplace,
                  static_cast<const unsigned char*>(items), count);
}

void XlibServer::DeleteProperty(::Window xwindow, Atom property) {
  XDeleteProperty(display_, xwindow, property);
}

void XlibServer::HideShape(::Window xwindow) {
  if (!shapes_) return;
  // Setting the bounding shape to zero rectangles leaves no visible pixel, yet the window stays
  // mapped.
  XShapeCombineRectangles(display_, xwindow, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
}

void XlibServer::RevealShape(::Window xwindow) {
  if (!shapes_) return;
  // No mask: the window's shape is its whole rectangle again.
  XShapeCombineMask(display_, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
}

void XlibServer::Flush() {
  XFlush(display_);
}

void XlibServer::SetClass(::Window xwindow, const std::string& class_name) {
  // XClassHint holds non-const pointers, so instance and class each get their own buffer. A name
  // of "abc" is stored as "abc", a null, "abc", a null.
  std::string name = class_name;
  std::string klass = class_name;
  XClassHint hint{name.data(), klass.data()};
  XSetClassHint(display_, xwindow, &hint);
}

void XlibServer::SetWmHints(::Window xwindow, const XWMHints& hints) {
  XWMHints copy = hints;
  XSetWMHints(display_, xwindow, &copy);
}

void XlibServer::SetProtocols(::Window xwindow, const std::vector<Atom>& protocols) {
  std::vector<Atom> copy = protocols;
  XSetWMProtocols(display_, xwindow, copy.data(), static_cast<int>(copy.size()));
}

void XlibServer::SetNormalHints(::Window xwindow, const XSizeHints& hints) {
  XSizeHints copy = hints;
  XSetWMNormalHints(display_, xwindow, &copy);
}

::Window XlibServer::CreateHiddenWindow() {
  // One pixel at (-1, -1) lies just outside the root's area. The window starts unmapped, and lives
  // until DestroyWindow or the end of the connection.
  return XCreateSimpleWindow(display_, root_, -1, -1, 1, 1, 0, 0, 0);
}

void XlibServer::DestroyWindow(::Window xwindow) {
  XDestroyWindow(display_, xwindow);
}

std::vector<unsigned long> XlibServer::ReadList32(::Window xwindow, Atom property, Atom type) {
  return ReadList<unsigned long, kPropertyFormat32>(display_, xwindow, property, type);
}

std::string XlibServer::ReadString(::Window xwindow, Atom property, Atom type) {
  const auto bytes = ReadList<char, kPropertyFormat8>(display_, xwindow, property, type);
  // Built from the byte count, so nulls inside the property survive, as in the two-part value
  // SetClass writes.
  return std::string(bytes.begin(), bytes.end());
}

std::optional<WindowTree> XlibServer::QueryTree(::Window xwindow) {
  ::Window root = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned int count = 0;
  // For a window that no longer exists, the X error handler runs first; nullopt is reached only if
  // that handler returns.
  if (XQueryTree(display_, xwindow, &root, &parent, &children, &count) == 0) return std::nullopt;
  WindowTree tree;
  tree.parent = parent;
  if (children != nullptr) {
    // Xlib lists children in stacking order, bottom first, and the copy keeps that order.
    tree.children.assign(children, children + count);
    XFree(children);
  }
  return tree;
}

std::optional<WindowGeometry> XlibServer::Geometry(::Window xwindow) {
  ::Window root = None;
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  if (XGetGeometry(display_, xwindow, &root, &x, &y, &width, &height, &border, &depth) == 0) {
    return std::nullopt;
  }
  // The position is relative to the parent, and width and height leave out the border; PlaceOnRoot
  // gives root coordinates instead.
  return WindowGeometry{x, y, static_cast<int>(width), static_cast<int>(height),
                        static_cast<int>(border)};
}

std::optional<XWindowAttributes> XlibServer::Attributes(::Window xwindow) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, xwindow, &attributes) == 0) return std::nullopt;
  return attributes;
}

std::optional<Point> XlibServer::PlaceOnRoot(::Window xwindow) {
  int x = 0;
  int y = 0;
  ::Window child = None;
  // Translates the window's inner origin: a borderless window at (4, 24) in a borderless parent at
  // (100, 50) on the root gives (104, 74).
  if (XTranslateCoordinates(display_, xwindow, root_, 0, 0, &x, &y, &child) == 0) {
    return std::nullopt;
  }
  return Point{x, y};
}

::Window XlibServer::FocusWindow() {
  ::Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display_, &focus, &revert_to);
  // This can be None or PointerRoot, which are not windows that can be queried.
  return focus;
}

// PropertyChangeMask must already be selected on `xwindow`, or the server sends no report and the
// probe cannot succeed.
std::optional<Time> XlibServer::ProbeTime(::Window xwindow, Atom probe, int deadline_ms) {
  // Appending nothing to a property changes nothing, but the server still
  // reports the change with its time (ICCCM 2.1). The report of this very
  // change is known by its request number: an older probe's report may
  // still wait in the queue.
  const unsigned long request = NextRequest(display_);
  XChangeProperty(display_, xwindow, probe, XA_CARDINAL, kPropertyFormat32, PropModeAppend, nullptr,
                  0);
  XFlush(display_);
  const auto report = WaitForXEvent(
      display_,
      [xwindow, probe, request](const XEvent& event) {
        // If the append is request 120, a report still queued from request 118 is passed over and
        // one with serial 120 matches.
        return event.type == PropertyNotify && event.xproperty.window == xwindow &&
               event.xproperty.atom == probe && event.xproperty.serial >= request;
      },
      std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms));
  if (!report.has_value()) return std::nullopt;
  return report->xproperty.time;
}

}  // namespace abc::x11::wm

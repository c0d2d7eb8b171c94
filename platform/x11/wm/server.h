// Everything the window-manager rules ask of the X server, requests and
// questions alike, in the terms the rules use. The program's server is
// XlibServer (xlib_server.h), which forwards each to Xlib on the program's
// connection; the unit tests put one in its place that records the requests
// and answers the questions from a server state they script, so that the
// rules run on a recorded sequence of events without a display.
//
// Requests are buffered until Flush, as Xlib buffers them; questions are
// round trips, which is why the rules wait for ServerTime::WaitForProbe
// before asking any from a timer.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace abc::x11::wm {

// Item sizes of properties, in bits.
constexpr int kPropertyFormat8 = 8;
constexpr int kPropertyFormat32 = 32;

// A window's place and size as the server has it, with its X border.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int border_width = 0;
};

// A window's parent, and its children bottom first.
struct WindowTree {
  ::Window parent = None;
  std::vector<::Window> children;
};

class Server {
 public:
  virtual ~Server() = default;

  virtual ::Window Root() const = 0;
  // Whether the server can give a window a shape (the Shape extension).
  virtual bool ShapesWindows() const = 0;

  // Requests.
  virtual void MapRaised(::Window xwindow) = 0;
  // Unmaps the window and tells the manager it is withdrawn (ICCCM 4.1.4).
  virtual void Withdraw(::Window xwindow) = 0;
  virtual void Raise(::Window xwindow) = 0;
  // A configure request of the fields in `mask` (CWX, CWY, ...).
  virtual void Configure(::Window xwindow, unsigned int mask, const XWindowChanges& changes) = 0;
  virtual void SetOverrideRedirect(::Window xwindow) = 0;
  virtual void Reparent(::Window xwindow, ::Window parent, int x, int y) = 0;
  virtual void SetInputFocus(::Window xwindow, Time time) = 0;
  // Sends `message` to the root, for the one that redirects its
  // substructure (the manager) and those that hear it.
  virtual void SendToRoot(const XEvent& message) = 0;
  virtual void SelectInput(::Window xwindow, long mask) = 0;
  // Replaces the property with `count` items of `format` bits (32-bit items
  // held in longs, as Xlib takes them).
  virtual void ChangeProperty(::Window xwindow, Atom property, Atom type, int format,
                              const void* items, int count) = 0;
  virtual void DeleteProperty(::Window xwindow, Atom property) = 0;
  // Gives the window an empty shape (no part of it shows, nor takes the
  // pointer), or its whole rectangle back. Nothing where the server has no
  // Shape extension (ShapesWindows).
  virtual void HideShape(::Window xwindow) = 0;
  virtual void RevealShape(::Window xwindow) = 0;
  virtual void Flush() = 0;

  // The properties of the ICCCM that Xlib writes in its own encodings.
  virtual void SetClass(::Window xwindow, const std::string& class_name) = 0;
  virtual void SetWmHints(::Window xwindow, const XWMHints& hints) = 0;
  virtual void SetProtocols(::Window xwindow, const std::vector<Atom>& protocols) = 0;
  virtual void SetNormalHints(::Window xwindow, const XSizeHints& hints) = 0;
  // An unmapped 1x1 window of the root's, never shown.
  virtual ::Window CreateHiddenWindow() = 0;
  virtual void DestroyWindow(::Window xwindow) = 0;

  // Questions: each a round trip.
  // A list property of 32-bit items, or of 8-bit ones (a string); empty
  // when the property is missing or of another type or item size.
  virtual std::vector<unsigned long> ReadList32(::Window xwindow, Atom property, Atom type) = 0;
  virtual std::string ReadString(::Window xwindow, Atom property, Atom type) = 0;
  virtual std::optional<WindowTree> QueryTree(::Window xwindow) = 0;
  virtual std::optional<WindowGeometry> Geometry(::Window xwindow) = 0;
  virtual std::optional<XWindowAttributes> Attributes(::Window xwindow) = 0;
  // Where the window's top left corner lies on the root.
  virtual std::optional<Point> PlaceOnRoot(::Window xwindow) = 0;
  virtual ::Window FocusWindow() = 0;
  // Changes nothing in the window's `probe` property, and waits at most
  // `deadline_ms` for the server's report of that change, whose time it
  // returns; nothing when the report did not come in time.
  virtual std::optional<Time> ProbeTime(::Window xwindow, Atom probe, int deadline_ms) = 0;
};

}  // namespace abc::x11::wm

// The rules' requests and questions (server.h), made to the X server
// through Xlib on the program's connection.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/wm/server.h"

namespace abc::x11::wm {

// Keeps no copy of window state: each question goes to the server again, and two answers in a row
// may differ because other clients change windows in between.
class XlibServer final : public Server {
 public:
  // `display` must outlive this.
  explicit XlibServer(Display* display);

  ::Window Root() const override { return root_; }
  // When false, HideShape and RevealShape return without doing anything, so this is the only sign
  // that hiding had no effect.
  bool ShapesWindows() const override { return shapes_; }

  void MapRaised(::Window xwindow) override;
  void Withdraw(::Window xwindow) override;
  void Raise(::Window xwindow) override;
  // Only the fields of `changes` whose bits are set in `mask` are used; the rest may hold
  // anything.
  void Configure(::Window xwindow, unsigned int mask, const XWindowChanges& changes) override;
  void SetOverrideRedirect(::Window xwindow) override;
  void Reparent(::Window xwindow, ::Window parent, int x, int y) override;
  void SetInputFocus(::Window xwindow, Time time) override;
  void SendToRoot(const XEvent& message) override;
  void SelectInput(::Window xwindow, long mask) override;
  // `count` is in items, not bytes. With format 32, `items` must point to longs, even where a long
  // has 64 bits.
  void ChangeProperty(::Window xwindow, Atom property, Atom type, int format, const void* items,
                      int count) override;
  void DeleteProperty(::Window xwindow, Atom property) override;
  void HideShape(::Window xwindow) override;
  void RevealShape(::Window xwindow) override;
  void Flush() override;

  void SetClass(::Window xwindow, const std::string& class_name) override;
  void SetWmHints(::Window xwindow, const XWMHints& hints) override;
  void SetProtocols(::Window xwindow, const std::vector<Atom>& protocols) override;
  void SetNormalHints(::Window xwindow, const XSizeHints& hints) override;
  ::Window CreateHiddenWindow() override;
  void DestroyWindow(::Window xwindow) override;

  // An empty list can mean a missing property, one of another type or format, or one with no
  // items; the caller cannot tell these apart.
  std::vector<unsigned long> ReadList32(::Window xwindow, Atom property, Atom type) override;
  std::string ReadString(::Window xwindow, Atom property, Atom type) override;
  std::optional<WindowTree> QueryTree(::Window xwindow) override;
  std::optional<WindowGeometry> Geometry(::Window xwindow) override;
  std::optional<XWindowAttributes> Attributes(::Window xwindow) override;
  std::optional<Point> PlaceOnRoot(::Window xwindow) override;
  ::Window FocusWindow() override;
  // May block the calling thread for about `deadline_ms` while waiting for the report.
  std::optional<Time> ProbeTime(::Window xwindow, Atom probe, int deadline_ms) override;

 private:
  // Borrowed: it is not closed here.
  Display* display_;
  ::Window root_;
  bool shapes_ = false;
};

}  // namespace abc::x11::wm

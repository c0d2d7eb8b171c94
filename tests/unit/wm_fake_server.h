// A made-up X server and clock for the window-manager rules' unit cases:
// the server records every request and question the rules make, with the
// millisecond it was made at, and answers the questions from the state a
// case gives it (the windows' parents, places, properties and map states,
// the root's children, the focus), answers a question about a window that
// is gone as Xlib does once the error is trapped, and can stop answering the
// time probes as a stopped server does.
#pragma once

#include <gtest/gtest.h>
// Xlib after Google Test, whose own names Xlib's macros (None, Bool) would
// otherwise stand in for.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/clock.h"
#include "platform/x11/wm/server.h"

namespace abc::x11::wm::fake {

constexpr ::Window kRoot = 0x1;
constexpr ::Window kCheck = 0x5;  // the manager's own window
constexpr ::Window kBackdrop = 0x20;
constexpr ::Window kMain = 0x21;
constexpr ::Window kHelp = 0x22;
constexpr ::Window kBackdropFrame = 0x120;
constexpr ::Window kMainFrame = 0x121;
constexpr ::Window kHelpFrame = 0x122;
constexpr ::Window kGroupLeader = 0x99;
constexpr Atom kFirstAtom = 100;

inline const Atoms kAtoms = Atoms::Numbered(kFirstAtom);

// A clock the case sets. Its count starts at `origin_ms`, which may lie just
// before the count wraps; the case's times are counted from there.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::uint32_t origin_ms) : now_ms(origin_ms), origin_ms_(origin_ms) {}

  std::uint32_t NowMs32() const override { return now_ms; }
  // The milliseconds since the case began.
  std::uint32_t CaseMs() const { return now_ms - origin_ms_; }

  std::uint32_t now_ms;

 private:
  std::uint32_t origin_ms_;
};

inline std::string Hex(::Window xwindow) {
  std::ostringstream text;
  text << "0x" << std::hex << xwindow;
  return text.str();
}

// A request or question the rules made, and when, in the case's time.
struct Request {
  std::uint32_t at_ms;
  std::string text;
};

class FakeServer final : public Server {
 public:
  struct FakeWindow {
    ::Window parent = kRoot;
    std::vector<::Window> children;  // bottom first
    WindowGeometry geometry;
    Point on_root;
    int map_state = IsUnmapped;
    std::map<Atom, std::vector<unsigned long>> lists;
  };

  explicit FakeServer(FakeClock& clock) : clock_(clock) {}

  ::Window Root() const override { return kRoot; }
  bool ShapesWindows() const override { return true; }

  void MapRaised(::Window xwindow) override { Note("map " + Hex(xwindow)); }
  void Withdraw(::Window xwindow) override { Note("withdraw " + Hex(xwindow)); }
  void Raise(::Window xwindow) override { Note("raise " + Hex(xwindow)); }
  void Configure(::Window xwindow, unsigned int mask, const XWindowChanges& changes) override {
    std::ostringstream text;
    text << "configure " << Hex(xwindow) << " " << changes.x << "," << changes.y << " "
         << changes.width << "x" << changes.height;
    if ((mask & CWBorderWidth) != 0) text << " border " << changes.border_width;
    Note(text.str());
  }
  void SetOverrideRedirect(::Window xwindow) override { Note("override-redirect " + Hex(xwindow)); }
  void Reparent(::Window xwindow, ::Window parent, int x, int y) override {
    Note("reparent " + Hex(xwindow) + " to " + Hex(parent) + " at " + std::to_string(x) + "," +
         std::to_string(y));
  }
  void SetInputFocus(::Window xwindow, Time /*time*/) override {
    Note("focus " + Hex(xwindow));
    focus = xwindow;
  }
  void SendToRoot(const XEvent& message) override {
    std::string text = "message " + AtomText(message.xclient.message_type) + " ";
    // A state change says whether it removes or adds the state.
    if (message.xclient.message_type == kAtoms[AtomName::kNetWmState]) {
      text += message.xclient.data.l[0] == 0 ? "remove " : "add ";
    }
    Note(text + Hex(message.xclient.window));
  }
  void SelectInput(::Window /*xwindow*/, long /*mask*/) override {}
  void ChangeProperty(::Window xwindow, Atom property, Atom /*type*/, int /*format*/,
                      const void* /*items*/, int /*count*/) override {
    Note("property " + AtomText(property) + " " + Hex(xwindow));
  }
  void DeleteProperty(::Window xwindow, Atom property) override {
    Note("delete " + AtomText(property) + " " + Hex(xwindow));
  }
  void HideShape(::Window xwindow) override { Note("hide-shape " + Hex(xwindow)); }
  void RevealShape(::Window xwindow) override { Note("reveal-shape " + Hex(xwindow)); }
  void Flush() override {}

  void SetClass(::Window /*xwindow*/, const std::string& /*class_name*/) override {}
  void SetWmHints(::Window xwindow, const XWMHints& hints) override {
    Note("wm-hints " + Hex(xwindow) + " input " + std::to_string(hints.input));
  }
  void SetProtocols(::Window xwindow, const std::vector<Atom>& protocols) override {
    std::string text = "protocols " + Hex(xwindow);
    for (Atom protocol : protocols) text += " " + AtomText(protocol);
    Note(text);
  }
  void SetNormalHints(::Window xwindow, const XSizeHints& hints) override {
    Note("normal-hints " + Hex(xwindow) + " " + std::to_string(hints.x) + "," +
         std::to_string(hints.y) + " " + std::to_string(hints.width) + "x" +
         std::to_string(hints.height));
  }
  ::Window CreateHiddenWindow() override { return kGroupLeader; }
  void DestroyWindow(::Window /*xwindow*/) override {}

  // The questions. A window that is gone answers as Xlib answers once the
  // BadWindow error is trapped: an empty property, no tree, no geometry.
  std::vector<unsigned long> ReadList32(::Window xwindow, Atom property, Atom /*type*/) override {
    if (Asked("read " + AtomText(property), xwindow)) return {};
    const auto& lists = windows[xwindow].lists;
    const auto list = lists.find(property);
    return list == lists.end() ? std::vector<unsigned long>{} : list->second;
  }
  std::string ReadString(::Window xwindow, Atom property, Atom /*type*/) override {
    if (Asked("read " + AtomText(property), xwindow)) return {};
    return xwindow == kCheck ? manager_name : std::string{};
  }
  std::optional<WindowTree> QueryTree(::Window xwindow) override {
    if (Asked("query-tree", xwindow)) return std::nullopt;
    if (xwindow == kRoot) return WindowTree{None, root_children};
    return WindowTree{windows[xwindow].parent, windows[xwindow].children};
  }
  std::optional<WindowGeometry> Geometry(::Window xwindow) override {
    if (Asked("geometry", xwindow)) return std::nullopt;
    return windows[xwindow].geometry;
  }
  std::optional<XWindowAttributes> Attributes(::Window xwindow) override {
    if (Asked("attributes", xwindow)) return std::nullopt;
    XWindowAttributes attributes{};
    attributes.map_state = windows[xwindow].map_state;
    return attributes;
  }
  std::optional<Point> PlaceOnRoot(::Window xwindow) override {
    if (Asked("place-on-root", xwindow)) return std::nullopt;
    return windows[xwindow].on_root;
  }
  ::Window FocusWindow() override {
    Note("get-focus");
    return focus;
  }
  // A server that does not answer lets the whole deadline pass; so does one
  // asked about a window that is gone, whose report never comes.
  std::optional<Time> ProbeTime(::Window xwindow, Atom /*probe*/, int deadline_ms) override {
    if (!answers || gone.contains(xwindow)) {
      Note("probe " + Hex(xwindow) + " unanswered");
      clock_.now_ms += static_cast<std::uint32_t>(deadline_ms);
      return std::nullopt;
    }
    Note("probe " + Hex(xwindow));
    return ++time;
  }

  static std::string AtomText(Atom atom) {
    static const std::map<AtomName, std::string> kNames = {
        {AtomName::kNetActiveWindow, "_NET_ACTIVE_WINDOW"},
        {AtomName::kNetMoveresizeWindow, "_NET_MOVERESIZE_WINDOW"},
        {AtomName::kNetWmUserTime, "_NET_WM_USER_TIME"},
        {AtomName::kNetWmState, "_NET_WM_STATE"},
        {AtomName::kWmState, "WM_STATE"},
        {AtomName::kWmProtocols, "WM_PROTOCOLS"},
        {AtomName::kWmTakeFocus, "WM_TAKE_FOCUS"},
        {AtomName::kWmDeleteWindow, "WM_DELETE_WINDOW"},
        {AtomName::kNetWmPing, "_NET_WM_PING"},
        {AtomName::kNetSupported, "_NET_SUPPORTED"},
        {AtomName::kNetSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
        {AtomName::kNetWmName, "_NET_WM_NAME"},
    };
    for (const auto& [name, text] : kNames) {
      if (kAtoms[name] == atom) return text;
    }
    return "atom-" + std::to_string(atom);
  }

  std::vector<Request> requests;
  std::map<::Window, FakeWindow> windows;
  std::vector<::Window> root_children;  // bottom first
  // The windows destroyed: every question about them fails.
  std::set<::Window> gone;
  ::Window focus = None;
  std::string manager_name;
  bool answers = true;
  Time time = 1000;

 private:
  void Note(std::string text) { requests.push_back(Request{clock_.CaseMs(), std::move(text)}); }
  // Notes the question about `xwindow`; true when the window is gone.
  bool Asked(const std::string& question, ::Window xwindow) {
    const bool is_gone = gone.contains(xwindow);
    Note(question + " " + Hex(xwindow) + (is_gone ? " gone" : ""));
    return is_gone;
  }

  FakeClock& clock_;
};

}  // namespace abc::x11::wm::fake

// Drives the desktop backend on a real X display the way the program does:
// a maximised black backdrop that never takes the focus, a topmost 800 x 600
// main window without pointer that shows a known pattern, and on request a
// small topmost help window without taskbar entry. Every event is printed on
// stdout, one line each, for backend_smoke.sh to wait for.
//
//   abc-backend-smoke [--help-window] [--expected FILE]
//
// --expected writes the pattern as raw 8-bit RGB, rows top first, so that a
// screenshot of the main window can be compared with it byte for byte.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/x11/desktop/desktop_backend.h"

namespace {

using abc::Event;
using abc::EventType;
using abc::WindowHandle;

// WriteExpected always writes this size, while FillPattern follows the size of the view it is
// given. The byte for byte comparison therefore holds only while the main window has 800 x 600
// pixels.
constexpr int kMainWidth = 800;
constexpr int kMainHeight = 600;
constexpr int kHelpWidth = 300;
constexpr int kHelpHeight = 134;
constexpr int kHelpOffset = 40;
constexpr int kTimeoutProbeMs = 50;
constexpr int kExitNoDisplay = 2;
constexpr std::uint32_t kBlackBgr = 0x000000;
// Window backgrounds put blue in the highest of the three bytes, so 0x800000 is a half-bright
// blue. The icon colours below are ARGB instead: there 0xFFFF0000 is opaque red.
constexpr std::uint32_t kDarkBlueBgr = 0x800000;
constexpr std::uint32_t kIconRed = 0xFFFF0000;
constexpr std::uint32_t kIconWhite = 0xFFFFFFFF;
constexpr int kPatternColours = 8;
constexpr int kShrunkWidth = 640;
constexpr int kShrunkHeight = 480;
// Letter keys are compared by their upper-case character code.
constexpr std::uint16_t kVkResize = 'R';
constexpr std::uint16_t kVkErrorBox = 'E';
constexpr const char* kErrorCaption = "abc-smoke";
constexpr const char* kErrorMessage = "Surface cannot be made.";

// A pattern that neither repeats along a row nor down a column within a few
// pixels, so a shift, a scaling or a dropped row shows in the comparison.
// Every channel is 0 or 255, which every desktop format holds exactly.
int PatternColour(int x, int y) {
  // The result is 0 to 7 as long as x and y are not negative. At x = 9, y = 5 the sum is 63 + 65 +
  // (45 >> 3 = 5) = 133, and 133 % 8 = 5.
  return (x * 7 + y * 13 + ((x * y) >> 3)) % kPatternColours;
}

// Each of the three low bits of a colour number switches one channel fully on or off: colour 5 is
// 1 + 4, so red and blue are 0xFF and green is 0.
std::uint8_t Channel(int colour, int bit) {
  return (colour & bit) != 0 ? 0xFF : 0x00;
}

constexpr int kRedBit = 1;
constexpr int kGreenBit = 2;
constexpr int kBlueBit = 4;

// kBytes must equal the format's bytes per pixel, since it sets both the store and the step to the
// next pixel; FillPattern picks the matching instance.
template <int kBytes>
void FillPatternRows(const abc::SurfaceView& view) {
  // The eight possible colours are packed into the desktop's format once, so the loop over the
  // pixels only looks them up.
  std::uint32_t raw[kPatternColours];
  for (int c = 0; c < kPatternColours; ++c) {
    raw[c] = abc::PackRgb(*view.format, Channel(c, kRedBit), Channel(c, kGreenBit),
                          Channel(c, kBlueBit));
  }
  for (int y = 0; y < view.height; ++y) {
    // The row's start is fetched anew for each y, because the pitch may be larger than the width
    // times kBytes.
    std::uint8_t* p = view.Row(y);
    for (int x = 0; x < view.width; ++x, p += kBytes) {
      abc::StorePixel<kBytes>(p, raw[PatternColour(x, y)]);
    }
  }
}

void FillPattern(const abc::SurfaceView& view) {
  switch (view.format->bytes_per_pixel) {
    case 4:
      FillPatternRows<4>(view);
      break;
    case 3:
      FillPatternRows<3>(view);
      break;
    default:
      FillPatternRows<2>(view);
      break;
  }
}

// Colours come from the same PatternColour and Channel as the window's, so both sides of the
// comparison change together. The file has no header: 800 x 600 x 3 = 1,440,000 bytes. An existing
// file is overwritten.
bool WriteExpected(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kMainWidth) * 3);
  for (int y = 0; y < kMainHeight; ++y) {
    for (int x = 0; x < kMainWidth; ++x) {
      const int c = PatternColour(x, y);
      row[x * 3 + 0] = Channel(c, kRedBit);
      row[x * 3 + 1] = Channel(c, kGreenBit);
      row[x * 3 + 2] = Channel(c, kBlueBit);
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  return std::fclose(file) == 0;
}

const char* TypeName(EventType type) {
  // Without a default label a compiler can warn when an event type has no name here; the return
  // after the switch catches values outside the enumeration.
  switch (type) {
    case EventType::kKeyDown:
      return "key-down";
    case EventType::kKeyUp:
      return "key-up";
    case EventType::kCloseRequest:
      return "close-request";
    case EventType::kFocusIn:
      return "focus-in";
    case EventType::kFocusOut:
      return "focus-out";
    case EventType::kExpose:
      return "expose";
    case EventType::kResized:
      return "resized";
    case EventType::kMouseDown:
      return "mouse-down";
    case EventType::kSessionEnd:
      return "session-end";
    case EventType::kDisplayLost:
      return "display-lost";
    case EventType::kDisplayChanged:
      return "display-changed";
    case EventType::kSceneReset:
      return "scene-reset";
  }
  return "unknown";
}

// A red square with a one-pixel white border, all opaque, stored row by row from the top.
std::array<std::uint32_t, abc::Icon::kSize * abc::Icon::kSize> MakeIcon() {
  std::array<std::uint32_t, abc::Icon::kSize * abc::Icon::kSize> argb{};
  constexpr int kLast = abc::Icon::kSize - 1;
  for (int y = 0; y < abc::Icon::kSize; ++y) {
    for (int x = 0; x < abc::Icon::kSize; ++x) {
      const bool border = x == 0 || y == 0 || x == kLast || y == kLast;
      argb[y * abc::Icon::kSize + x] = border ? kIconWhite : kIconRed;
    }
  }
  return argb;
}

// Start must run before Run: it makes the windows whose handles Run compares events with. Every
// window goes through Create, which records it for Print and Finish. The backend is only
// referenced, so it has to outlive this object.
class Smoke {
 public:
  explicit Smoke(abc::Backend& backend) : backend_(backend) {}

  void Start(bool with_help) {
    const abc::Rect monitor = backend_.PrimaryMonitor();
    std::printf("monitor %dx%d+%d+%d format %s\n", monitor.Width(), monitor.Height(), monitor.left,
                monitor.top, std::string(backend_.DesktopFormat().name).c_str());

    abc::WindowSpec backdrop;
    backdrop.caption = "Splash";
    backdrop.class_name = "abc";
    backdrop.bounds = monitor;
    backdrop.focus = abc::WindowFocus::kNever;
    backdrop.taskbar = abc::TaskbarEntry::kHidden;
    backdrop.placement = abc::WindowPlacement::kMaximized;
    backdrop.background_bgr = kBlackBgr;
    backdrop_ = Create(backdrop, "backdrop");
    // Shown without activation, so the main window is the first one to ask for it.
    backend_.ShowWindow(backdrop_, abc::Activation::kNoActivate);

    abc::WindowSpec main;
    main.caption = "abc";
    main.class_name = "abc";
    main.bounds = abc::CentredOn(monitor, abc::Size{kMainWidth, kMainHeight});
    main.stacking = abc::WindowStacking::kTopmost;
    main.pointer = abc::PointerStyle::kHidden;
    main.background_bgr = kBlackBgr;
    main.icon.argb = icon_;
    main_ = Create(main, "main");
    // Kept for OnKeyDown, which shrinks the window from this same top left corner.
    main_bounds_ = main.bounds;
    // The pattern is drawn before the window is shown, so that its first appearance need not wait
    // for an expose event.
    Present();
    backend_.ShowWindow(main_, abc::Activation::kActivate);

    if (with_help) {
      abc::WindowSpec help;
      help.caption = "Aide";
      help.class_name = "abc";
      // The help window lies over the main one and covers columns 40 to 339 and rows 40 to 173 of
      // the pattern.
      help.bounds = abc::Rect::FromSize(main.bounds.left + kHelpOffset,
                                        main.bounds.top + kHelpOffset, kHelpWidth, kHelpHeight);
      help.stacking = abc::WindowStacking::kTopmost;
      help.taskbar = abc::TaskbarEntry::kHidden;
      help.pointer = abc::PointerStyle::kHidden;
      help.background_bgr = kDarkBlueBgr;
      help.icon.argb = icon_;
      help_ = Create(help, "help");
      backend_.ShowWindow(help_, abc::Activation::kActivate);
    }
    // This also takes the events that the new windows caused, so they are printed and answered
    // before the ready line.
    ProbeTimeout();
    std::printf("ready\n");
    // Into a pipe or a file stdout is buffered in blocks; without the flush a waiting script would
    // not see the line yet.
    std::fflush(stdout);
  }

  // Runs until the main window is asked to close, the session ends or Escape
  // is released; returns the exit code.
  int Run() {
    for (;;) {
      Event event;
      // When either call yields no event there is nothing to handle, and the loop waits again.
      if (!backend_.WaitForEvent(-1) || !backend_.NextEvent(event)) continue;
      Print(event);
      switch (event.type) {
        case EventType::kExpose:
          if (event.window == main_) Present();
          break;
        case EventType::kResized:
          // The order matters: a restore is tried only when the pixels are lost, and the pattern
          // is drawn only after it succeeded. The other windows have no drawing of their own here,
          // so for them the restore is all.
          if (backend_.WindowPixelsLost(event.window) &&
              backend_.RestoreWindowPixels(event.window) && event.window == main_) {
            Present();
          }
          break;
        case EventType::kCloseRequest:
          // Only the main window's close request ends the run. Another window is just hidden; its
          // handle stays in order_, and Finish destroys it.
          if (event.window == main_) return Finish();
          Hide(event.window);
          break;
        case EventType::kKeyDown:
          OnKeyDown(event);
          break;
        case EventType::kKeyUp:
          // Escape counts on release and whichever window reports it, unlike the keys in
          // OnKeyDown, which must come from the main window.
          if (event.key == abc::vk::kEscape) return Finish();
          break;
        case EventType::kMouseDown:
          if (event.window == backdrop_) backend_.ActivateWindow(main_);
          break;
        case EventType::kSessionEnd:
        case EventType::kDisplayLost:
          return Finish();
        default:
          break;
      }
    }
  }

 private:
  // R shrinks the main window, E shows an error box.
  void OnKeyDown(const Event& event) {
    if (event.window != main_) return;
    if (event.key == kVkResize) {
      const abc::Rect shrunk =
          abc::Rect::FromSize(main_bounds_.left, main_bounds_.top, kShrunkWidth, kShrunkHeight);
      // Nothing is drawn here; the events that follow the change bring Run to Present.
      // main_bounds_ stays as it was, so pressing R again asks for the same 640 x 480 bounds.
      backend_.SetWindowBounds(main_, shrunk);
    } else if (event.key == kVkErrorBox) {
      backend_.ShowErrorBox(kErrorCaption, kErrorMessage);
      std::printf("error box closed\n");
      std::fflush(stdout);
    }
  }

  WindowHandle Create(const abc::WindowSpec& spec, const char* name) {
    const WindowHandle handle = backend_.CreateWindow(spec);
    names_[handle] = name;
    order_.push_back(handle);
    return handle;
  }

  void Hide(WindowHandle window) {
    const WindowHandle list[] = {window};
    backend_.HideWindows(list);
  }

  void Present() {
    // Lost pixels are restored first. If that fails, the empty view leads to the message below and
    // nothing is drawn or flushed; a later event may try again.
    const bool restored = !backend_.WindowPixelsLost(main_) || backend_.RestoreWindowPixels(main_);
    const abc::SurfaceView view = restored ? backend_.WindowPixels(main_) : abc::SurfaceView{};
    if (view.Empty()) {
      std::printf("pixels unavailable\n");
      return;
    }
    FillPattern(view);
    // The area comes from the view, not from the constants, so it still fits after the window has
    // been resized.
    const abc::Rect whole = abc::Rect::FromSize(0, 0, view.width, view.height);
    backend_.FlushWindow(main_, {&whole, 1});
    std::printf("presented %dx%d pitch %d\n", view.width, view.height, view.pitch);
  }

  // A wait with a limit returns false once the limit has passed without an
  // event; events already queued (the first exposures) are taken first.
  void ProbeTimeout() {
    const std::uint32_t start = backend_.NowMs();
    for (;;) {
      Event event;
      // Taken anew each round, so the timeout line measures the last, eventless wait alone, while
      // start covers the whole time until the events ran dry.
      const std::uint32_t before = backend_.NowMs();
      if (!backend_.WaitForEvent(kTimeoutProbeMs) || !backend_.NextEvent(event)) {
        std::printf("timeout after %u ms (asked %d)\n", backend_.NowMs() - before, kTimeoutProbeMs);
        break;
      }
      Print(event);
      if (event.type == EventType::kExpose && event.window == main_) Present();
    }
    std::printf("settled in %u ms\n", backend_.NowMs() - start);
  }

  void Print(const Event& event) {
    // The name is looked up with count first, because operator[] would add an empty entry for an
    // unknown handle. All fields are printed whatever the type, so every line has the same shape.
    std::printf("event %s window=%s key=%u button=%d size=%dx%d area=%d,%d,%dx%d\n",
                TypeName(event.type),
                names_.count(event.window) != 0 ? names_[event.window].c_str() : "none", event.key,
                event.button, event.size.width, event.size.height, event.area.left, event.area.top,
                event.area.Width(), event.area.Height());
    std::fflush(stdout);
  }

  // Exit processing as the program does it: hide everything in one step,
  // then destroy newest first.
  int Finish() {
    backend_.HideWindows(order_);
    // With the help window the order is help, main, backdrop. order_ is not emptied, so this may
    // run only once; Run returns right after it.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) backend_.DestroyWindow(*it);
    std::printf("finished\n");
    std::fflush(stdout);
    return 0;
  }

  abc::Backend& backend_;
  std::array<std::uint32_t, abc::Icon::kSize* abc::Icon::kSize> icon_ = MakeIcon();
  WindowHandle backdrop_ = abc::kNoWindow;
  WindowHandle main_ = abc::kNoWindow;
  WindowHandle help_ = abc::kNoWindow;
  abc::Rect main_bounds_;
  std::map<WindowHandle, std::string> names_;
  // Handles in the order of creation, which names_ cannot give because a map sorts by key.
  std::vector<WindowHandle> order_;
};

}  // namespace

int main(int argc, char** argv) {
  bool with_help = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help-window") == 0) {
      with_help = true;
    } else if (std::strcmp(argv[i], "--expected") == 0 && i + 1 < argc) {
      // The increment moves on to the file name, so argv[i] in the message below is the file. An
      // --expected without a name fails the test above and ends in the usage line.
      if (!WriteExpected(argv[++i])) {
        std::fprintf(stderr, "abc-backend-smoke: cannot write %s\n", argv[i]);
        return 1;
      }
      // The file is written without opening a display, and arguments after it are not looked at.
      return 0;
    } else {
      std::fprintf(stderr, "usage: abc-backend-smoke [--help-window] [--expected FILE]\n");
      return 1;
    }
  }
  std::string error;
  auto backend = abc::CreateDesktopBackend(error);
  if (backend == nullptr) {
    std::fprintf(stderr, "abc: %s\n", error.c_str());
    return kExitNoDisplay;
  }
  Smoke smoke(*backend);
  smoke.Start(with_help);
  return smoke.Run();
}

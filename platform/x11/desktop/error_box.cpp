#include "platform/x11/desktop/error_box.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/text/font.h"
#include "platform/text/layout.h"
#include "platform/x11/common/monotonic_clock.h"
#include "platform/x11/common/session_signals.h"
#include "platform/x11/wm/timings.h"
#include "platform/x11/wm/window_properties.h"
#include "platform/x11/wm/xlib_server.h"

namespace abc::x11 {
namespace {

// The box's look: a white box of one width, the message wrapped inside its
// margins, and the OK button centred below it.
constexpr int kBoxWidth = 360;
constexpr int kMargin = 16;
constexpr int kTextHeight = 13;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 14;
// The button's frame: two pixels, as a default button's.
constexpr int kButtonFrame = 2;
// The tallest box: a longer message is cut, and is whole on stderr.
constexpr int kTallestBox = 600;
constexpr char kFontFamily[] = "sans-serif";
constexpr char kButtonLabel[] = "OK";
// The class desktops group the box under, with the program's other windows.
constexpr char kClassName[] = "abc";
// Raw pixel values of the drawing, in xrgb8888: the box is drawn in memory
// first, then sent as a bitmap in the screen's black and white.
constexpr std::uint32_t kPaper = 0xFFFFFFu;
constexpr std::uint32_t kInk = 0x000000u;
constexpr int kBitsPerByte = 8;
// How long a wait lasts once the box is shown: until the next event.
constexpr int kNoTimeout = -1;

// The message's paragraphs, one a line of the message.
std::vector<std::string> Paragraphs(std::string_view message) {
  std::vector<std::string> paragraphs;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = message.find('\n', start);
    paragraphs.emplace_back(message.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return paragraphs;
}

void FrameRect(const SurfaceView& target, const Rect& rect, int thickness, std::uint32_t raw) {
  FillRect(target, Rect{rect.left, rect.top, rect.right, rect.top + thickness}, raw);
  FillRect(target, Rect{rect.left, rect.bottom - thickness, rect.right, rect.bottom}, raw);
  FillRect(target, Rect{rect.left, rect.top, rect.left + thickness, rect.bottom}, raw);
  FillRect(target, Rect{rect.right - thickness, rect.top, rect.right, rect.bottom}, raw);
}

// The box drawn in memory: its picture as one bit a pixel (set: ink), rows
// of whole bytes, the first pixel in the lowest bit.
struct BoxPicture {
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  std::vector<char> bits;
  Rect button;
};

// The box at the window system's scale: every length that many times
// larger, and the text drawn by the font at that many times its height.
BoxPicture DrawBox(std::string_view message, PixelScale scale) {
  const int box_width = scale.ToScreen(kBoxWidth);
  const int margin = scale.ToScreen(kMargin);
  const int text_height_px = scale.ToScreen(kTextHeight);
  const int button_width = scale.ToScreen(kButtonWidth);
  const int button_height = scale.ToScreen(kButtonHeight);
  const int button_gap = scale.ToScreen(kButtonGap);
  const int button_frame = scale.ToScreen(kButtonFrame);
  const int tallest_box = scale.ToScreen(kTallestBox);
  const std::unique_ptr<Font> font = Font::Open(kFontFamily, text_height_px);
  Surface paper(box_width, tallest_box, kXrgb8888);
  const SurfaceView view = paper.View();
  FillRect(view, view.Whole(), kPaper);
  int text_height = 0;
  if (font != nullptr) {
    const std::vector<std::string> paragraphs = Paragraphs(message);
    const Rect text_box{margin, margin, box_width - margin,
                        tallest_box - margin - button_gap - button_height - margin};
    const int lines = DrawParagraphs(*font, view, text_box, paragraphs, kInk);
    text_height = std::min(lines * font->LineHeight(), text_box.Height());
  }
  BoxPicture picture;
  picture.width = box_width;
  picture.height = margin + text_height + button_gap + button_height + margin;
  picture.button =
      Rect::FromSize((box_width - button_width) / 2, picture.height - margin - button_height,
                     button_width, button_height);
  FillRect(view, Rect{0, picture.button.top, box_width, tallest_box}, kPaper);
  FrameRect(view, picture.button, button_frame, kInk);
  if (font != nullptr) {
    font->DrawLine(view, picture.button.left + (button_width - font->TextWidth(kButtonLabel)) / 2,
                   picture.button.top + (button_height - font->LineHeight()) / 2, kButtonLabel,
                   kInk);
  }
  picture.bytes_per_row = (picture.width + kBitsPerByte - 1) / kBitsPerByte;
  picture.bits.assign(static_cast<std::size_t>(picture.bytes_per_row) * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = view.Row(y);
    char* bits = &picture.bits[static_cast<std::size_t>(y) * picture.bytes_per_row];
    for (int x = 0; x < picture.width; ++x) {
      if ((LoadPixel<4>(row + 4 * x) & 0xFFFFFFu) != kPaper) {
        bits[x / kBitsPerByte] =
            static_cast<char>(bits[x / kBitsPerByte] | (1 << (x % kBitsPerByte)));
      }
    }
  }
  return picture;
}

class ErrorBox {
 public:
  ErrorBox(Display* display, const Atoms& atoms, ::Window owner, std::string_view caption,
           std::string_view message, PixelScale scale);
  ~ErrorBox();
  ErrorBox(const ErrorBox&) = delete;
  ErrorBox& operator=(const ErrorBox&) = delete;

  // Until it is closed, or the session asked to end.
  void Run();

 private:
  void Describe(::Window owner, std::string_view caption);
  void Handle(const XEvent& event);
  void Paint();
  bool OnButton(int x, int y) const {
    return x >= picture_.button.left && x < picture_.button.right && y >= picture_.button.top &&
           y < picture_.button.bottom;
  }

  Display* display_;
  const Atoms& atoms_;
  BoxPicture picture_;
  ::Window window_ = None;
  Rect bounds_;
  GC gc_ = nullptr;
  bool shown_ = false;
  bool button_held_ = false;
  bool closed_ = false;
};

ErrorBox::ErrorBox(Display* display, const Atoms& atoms, ::Window owner, std::string_view caption,
                   std::string_view message, PixelScale scale)
    : display_(display), atoms_(atoms), picture_(DrawBox(message, scale)) {
  const int screen = DefaultScreen(display_);
  // Centred on the screen: the owner lies there too, centred on its
  // monitor, and the box comes from the program's own knowledge rather than
  // a question to the server.
  bounds_ = Rect::FromSize((DisplayWidth(display_, screen) - picture_.width) / 2,
                           (DisplayHeight(display_, screen) - picture_.height) / 2, picture_.width,
                           picture_.height);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), bounds_.left, bounds_.top,
                                static_cast<unsigned>(picture_.width),
                                static_cast<unsigned>(picture_.height), 0,
                                BlackPixel(display_, screen), WhitePixel(display_, screen));
  XSelectInput(
      display_, window_,
      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  XSetForeground(display_, gc_, BlackPixel(display_, screen));
  XSetBackground(display_, gc_, WhitePixel(display_, screen));
  Describe(owner, caption);
  XMapRaised(display_, window_);
  XFlush(display_);
}

ErrorBox::~ErrorBox() {
  XFreeGC(display_, gc_);
  XDestroyWindow(display_, window_);
  XFlush(display_);
}

void ErrorBox::Describe(::Window owner, std::string_view caption) {
  // A dialog of its owner, in front of it and of every window that stays on
  // top, of one size where the program put it; it takes the keys from the
  // manager, and answers a close asked by the manager. It answers neither
  // pings nor WM_TAKE_FOCUS: its loop hears only its own window's events.
  wm::XlibServer server(display_);
  wm::SetName(server, atoms_, window_, std::string(caption), kClassName);
  wm::SetType(server, atoms_, window_, wm::WindowType::kDialog);
  wm::SetOwner(server, window_, owner);
  constexpr std::array kStates = {AtomName::kNetWmStateAbove};
  wm::SetStates(server, atoms_, window_, kStates);
  wm::SetFixedPlace(server, window_, bounds_);
  wm::SetInputModel(server, atoms_, window_, wm::InputModel::kPassive, None,
                    wm::PingAnswer::kNotAnswered);
}

void ErrorBox::Run() {
  const std::array<pollfd, 2> watched = {pollfd{ConnectionNumber(display_), POLLIN, 0},
                                         pollfd{SessionWakeFd(), POLLIN, 0}};
  const MonotonicClock clock;
  std::uint64_t map_asked_ms = clock.NowMs();
  while (!closed_ && !SessionEndPending()) {
    // Only the box's own events are taken; the rest wait, in their order.
    XEvent event;
    auto for_box = [](Display*, XEvent* candidate, XPointer box) {
      return candidate->xany.window == *reinterpret_cast<::Window*>(box) ? True : False;
    };
    if (XCheckIfEvent(display_, &event, for_box, reinterpret_cast<XPointer>(&window_)) != 0) {
      Handle(event);
      continue;
    }
    // Until it is shown, the box asks to be shown again every so often: a
    // manager that is starting up can sit on the first request (see
    // wm::kMapRetryMs), and the program would then wait for a box nobody
    // sees.
    int timeout_ms = kNoTimeout;
    if (!shown_) {
      const std::uint64_t now_ms = clock.NowMs();
      if (now_ms - map_asked_ms >= wm::kMapRetryMs) {
        XMapRaised(display_, window_);
        map_asked_ms = now_ms;
      }
      timeout_ms = static_cast<int>(map_asked_ms + wm::kMapRetryMs - now_ms);
    }
    XFlush(display_);
    std::array<pollfd, 2> fds = watched;
    // An interrupted wait (a signal) simply looks again.
    poll(fds.data(), fds[1].fd >= 0 ? fds.size() : 1, timeout_ms);
    // What came is read into Xlib's queue; a broken connection ends the
    // program there (see x_errors.h).
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      XEventsQueued(display_, QueuedAfterReading);
    }
  }
}

void ErrorBox::Handle(const XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) Paint();
      break;
    case MapNotify:
      shown_ = true;
      // The keys to the box, so that Return closes it, under a manager or
      // none.
      XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
      break;
    case KeyPress: {
      XKeyEvent key = event.xkey;
      const KeySym symbol = XLookupKeysym(&key, 0);
      if (symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_Escape ||
          symbol == XK_space) {
        closed_ = true;
      }
      break;
    }
    case ButtonPress:
      button_held_ = event.xbutton.button == Button1 && OnButton(event.xbutton.x, event.xbutton.y);
      break;
    case ButtonRelease:
      if (button_held_ && event.xbutton.button == Button1 &&
          OnButton(event.xbutton.x, event.xbutton.y)) {
        closed_ = true;
      }
      button_held_ = false;
      break;
    case ClientMessage:
      if (event.xclient.message_type == atoms_[AtomName::kWmProtocols] &&
          static_cast<Atom>(event.xclient.data.l[0]) == atoms_[AtomName::kWmDeleteWindow]) {
        closed_ = true;
      }
      break;
    case DestroyNotify:
      closed_ = true;
      break;
    default:
      break;
  }
}

void ErrorBox::Paint() {
  XImage* image =
      XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), 1, XYBitmap, 0,
                   picture_.bits.data(), static_cast<unsigned>(picture_.width),
                   static_cast<unsigned>(picture_.height), kBitsPerByte, picture_.bytes_per_row);
  if (image == nullptr) return;
  image->byte_order = LSBFirst;
  image->bitmap_bit_order = LSBFirst;
  XPutImage(display_, window_, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(picture_.width),
            static_cast<unsigned>(picture_.height));
  // The bits are the picture's own.
  image->data = nullptr;
  XDestroyImage(image);
}

}  // namespace

void ShowErrorBox(Display* display, const Atoms& atoms, ::Window owner, std::string_view caption,
                  std::string_view message, PixelScale scale) {
  // Logs and scripts see why on stderr, one line like the program's other
  // messages there, whether or not anyone sees the box.
  std::string line(message);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::fprintf(stderr, "abc: %s\n", line.c_str());
  ErrorBox box(display, atoms, owner, caption, message, scale);
  box.Run();
}

}  // namespace abc::x11

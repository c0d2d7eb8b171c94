// Prints how many pixels of the pointer image that X shows right now are not
// fully transparent: 0 means the pointer is hidden where it stands.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

namespace {
constexpr int kExitNoDisplay = 2;
constexpr int kExitNoCursor = 3;
constexpr unsigned long kAlphaShift = 24;
constexpr unsigned long kAlphaMask = 0xFF;
}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "abc-cursor-probe: cannot open the display\n");
    return kExitNoDisplay;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) {
    std::fprintf(stderr, "abc-cursor-probe: no cursor image\n");
    XCloseDisplay(display);
    return kExitNoCursor;
  }
  int visible = 0;
  const int count = image->width * image->height;
  for (int i = 0; i < count; ++i) {
    // The image holds one ARGB value per pixel in an unsigned long.
    if (((image->pixels[i] >> kAlphaShift) & kAlphaMask) != 0) ++visible;
  }
  std::printf("%d\n", visible);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}

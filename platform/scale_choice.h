// The whole scale the piece is shown at on a desktop, and where it comes
// from: the command line, else the session's own scale, else 1; never more
// than fits the primary monitor.
//
// The session's scale is read the way the X11 toolkits read it. GTK takes a
// whole window scale from GDK_SCALE, which overrides everything else; Qt
// takes the session's text resolution from the Xft.dpi resource of the root
// window's RESOURCE_MANAGER property (what xrdb loads) and scales by that
// resolution over 96. What they share is what counts here: GDK_SCALE when it
// is a whole number of at least 1, else Xft.dpi over 96 to the nearest whole
// number (halves up), at least 1. A value that makes no sense (0, negative,
// not a number) counts as absent.
#pragma once

#include <optional>
#include <string_view>

#include "platform/geometry.h"
#include "platform/pixel_scale.h"

namespace abc {

// The environment variable of GTK's whole window scale.
inline constexpr const char* kGdkScaleVariable = "GDK_SCALE";
// The resolution a scale of 1 stands for, in dots per inch.
inline constexpr double kUnscaledDpi = 96.0;

// GDK_SCALE's value (null: unset) as a whole scale of at least 1.
std::optional<int> GdkScale(const char* value);
// The Xft.dpi resource in the text of a resource database ("Xft.dpi:\t192"
// on a line of its own, as xrdb writes it; a fraction is allowed); the last
// one counts. Nothing when it is missing or not a positive number.
std::optional<double> XftDpi(std::string_view resources);
// The session's scale: GDK_SCALE, else Xft.dpi; nothing when neither says.
std::optional<int> SessionScale(const char* gdk_scale, std::string_view resources);

struct ScaleRequest {
  // --scale N, when given.
  std::optional<int> option;
  // GDK_SCALE's value; null when unset.
  const char* gdk_scale = nullptr;
  // The root window's RESOURCE_MANAGER text; empty when it has none.
  std::string_view resources;
  // The main window's size at scale 1.
  Size window;
};

struct ScaleChoice {
  PixelScale scale;
  // What --scale asked for when the monitor took a smaller scale (0: the
  // option was not cut down).
  int option_cut_from = 0;
};

// The scale asked for (at most PixelScale::kLargest), or the largest below
// it at which the window fits `monitor`; 1 when none does.
ScaleChoice ChooseDesktopScale(const ScaleRequest& request, Size monitor);

}  // namespace abc

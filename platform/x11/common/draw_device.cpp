/*
 * Maps each preparation step to a verdict, touching the backend only for the primary surface,
 * where lost pixels may be restored as a side effect.
 */
#include "platform/x11/common/draw_device.h"

namespace abc::x11 {

bool DrawDeviceStepFails(Backend& backend, DrawDeviceStep step, WindowHandle window,
                         FormatSupport format) {
  switch (step) {
    case DrawDeviceStep::kLoadLibrary:
    case DrawDeviceStep::kCreateDevice:
    case DrawDeviceStep::kClipper:
    case DrawDeviceStep::kBackSurface:
      return false;
    case DrawDeviceStep::kCheckInterface:
      return format == FormatSupport::kUnsupported;
    case DrawDeviceStep::kPrimarySurface:
      if (format == FormatSupport::kUnsupported) return true;
      // Restoring comes first, so the emptiness test below judges the pixels as restored.
      if (backend.WindowPixelsLost(window) && !backend.RestoreWindowPixels(window)) return true;
      return backend.WindowPixels(window).Empty();
  }
  // Reached only by a value matching no case, which counts as failed.
  return true;
}

}  // namespace abc::x11

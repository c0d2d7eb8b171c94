#include "platform/draw/draw_surface.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/errors.h"
#include "platform/forms/application.h"
#include "platform/forms/form.h"

namespace abc {

namespace {

constexpr const char* kUnsupportedDesktop =
    "Necessary: a desktop of 15, 16, 24 or 32 bits per pixel in RGB";

// The rectangles a present of a frame usually needs: kept ready so that the
// first frames allocate nothing for them either.
constexpr std::size_t kUsualRects = 64;

}  // namespace

TDXDraw::TDXDraw(TForm& form, const ObjectDescription& description)
    : TControl(form, nullptr, &description) {
  damage_.rects.reserve(kUsualRects);
  damage_.cover.reserve(kUsualRects);
  auto_size_ = description.Boolean("AutoSize", true);
  center_ = description.SetContains("Options", "doCenter");
  // doWaitVBlank is left unread: no window system here tells a program when
  // the display's vertical blank comes, so a frame goes out when it is ready.
  SurfaceWidth = description.Integer("SurfaceWidth", Width());
  SurfaceHeight = description.Integer("SurfaceHeight", Height());
}

TDXDraw::~TDXDraw() {
  Finalize();
  Notify(DXDrawNotification::kDestroy);
}

const PixelFormat& TDXDraw::Format() const {
  return format_ != nullptr ? *format_ : Form().Application().GetBackend().DesktopFormat();
}

void TDXDraw::RemoveClient(DXDrawClient* client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void TDXDraw::Notify(DXDrawNotification notification) {
  // A copy, since clients may unlink themselves meanwhile.
  const std::vector<DXDrawClient*> clients = clients_;
  for (DXDrawClient* c : clients) c->DXDrawNotify(*this, notification);
}

void TDXDraw::MakeBackSurface() {
  // Each side at least one pixel; the surface is black when made.
  try {
    back_ = abc::Surface(std::max(SurfaceWidth, 1), std::max(SurfaceHeight, 1), *format_);
  } catch (const std::bad_alloc&) {
    has_back_ = false;
    throw EDXDrawError(FormatMessage("%s cannot be made", std::string("Surface")));
  }
  has_back_ = true;
  window_shows_back_ = false;
  Notify(DXDrawNotification::kBackSurfaceMade);
}

void TDXDraw::Initialize() {
  Finalize();
  Backend& backend = Form().Application().GetBackend();
  const Backend::DrawDeviceNames names = backend.DrawDevice();
  in_progress_ = true;
  try {
    const WindowHandle window = Form().HandleNeeded();
    if (backend.DrawDeviceStepFails(DrawDeviceStep::kLoadLibrary, window)) {
      throw Exception(FormatMessage("%s not loaded", std::string(names.library)));
    }
    if (backend.DrawDeviceStepFails(DrawDeviceStep::kCreateDevice, window)) {
      throw EDirectDrawError(FormatMessage("%s cannot be initialized", std::string(names.device)));
    }
    if (backend.DrawDeviceStepFails(DrawDeviceStep::kCheckInterface, window)) {
      throw EDirectDrawError(kUnsupportedDesktop);
    }
    format_ = &backend.DesktopFormat();
    if (auto_size_) {
      SurfaceWidth = Width();
      SurfaceHeight = Height();
    }
    if (backend.DrawDeviceStepFails(DrawDeviceStep::kPrimarySurface, window)) {
      throw EDXDrawError(FormatMessage("%s cannot be made", std::string("Primary Surface")));
    }
    if (backend.DrawDeviceStepFails(DrawDeviceStep::kClipper, window)) {
      throw EDirectDrawClipperError(FormatMessage("%s cannot be made", std::string("Clipper")));
    }
    if (backend.DrawDeviceStepFails(DrawDeviceStep::kBackSurface, window)) {
      throw EDXDrawError(FormatMessage("%s cannot be made", std::string("Surface")));
    }
    MakeBackSurface();
  } catch (...) {
    in_progress_ = false;
    initialized_ = true;  // so that Finalize releases what was made
    Finalize();
    throw;
  }
  in_progress_ = false;
  initialized_ = true;
  Notify(DXDrawNotification::kInitialize);
  Restore();
}

void TDXDraw::Finalize() {
  if (!initialized_ && !in_progress_) return;
  if (has_back_) {
    SurfaceWidth = back_.Width();
    SurfaceHeight = back_.Height();
  }
  in_progress_ = true;
  Notify(DXDrawNotification::kFinalize);
  back_ = abc::Surface();
  has_back_ = false;
  window_shows_back_ = false;
  in_progress_ = false;
  initialized_ = false;
}

bool TDXDraw::PrimaryLost() {
  const TForm& form = Form();
  return form.HandleAllocated() && form.Application().GetBackend().WindowPixelsLost(form.Handle());
}

bool TDXDraw::Restore() {
  if (!initialized_ || in_progress_) return false;
  Backend& backend = Form().Application().GetBackend();
  const WindowHandle window = Form().Handle();
  const bool pixels_were_lost = PrimaryLost();
  if (pixels_were_lost && !backend.RestoreWindowPixels(window)) return false;
  in_progress_ = true;
  // Both surfaces are black again; the window only within the visible part
  // of this control, so the hint panel in front of it keeps its pixels.
  FillRect(back_.View(), back_.View().Whole(), 0);
  const SurfaceView pixels = backend.WindowPixels(window);
  if (!pixels.Empty()) {
    const ClipRects visible = VisibleArea(ScreenRectInForm(), pixels);
    for (const Rect& r : visible.Rects()) FillRect(pixels, r, 0);
  }
  // The window's pixels are black in memory; what the screen shows of them
  // is not known until the next present sends them all.
  window_shows_back_ = false;
  in_progress_ = false;
  Notify(DXDrawNotification::kBackSurfaceMade);
  Notify(DXDrawNotification::kRestore);
  // Window pixels given back are new memory: the controls in front of this
  // one (the hint) are painted into them again and the window is shown.
  if (pixels_were_lost) Form().Update();
  return true;
}

bool TDXDraw::IsDrawable() {
  if (!initialized_ || in_progress_ || !has_back_) return false;
  // Asked once a frame; a second time only after a restore.
  if (!PrimaryLost()) return true;
  return Restore() && !PrimaryLost();
}

void TDXDraw::Present(std::span<const Region> changed) {
  if (!initialized_ || in_progress_ || !has_back_) return;
  TForm& form = Form();
  if (!form.HandleAllocated() || !form.Visible() || !Showing()) return;
  Backend& backend = form.Application().GetBackend();
  // The pixels were looked after by IsDrawable at the start of the frame;
  // should they be gone since, nothing is shown and the next frame restores
  // them.
  const SurfaceView pixels = backend.WindowPixels(form.Handle());
  if (pixels.Empty()) return;
  const Rect target = TargetRect();
  // The copy lands only on the visible part of this control: not outside it,
  // not outside the window, and not on the controls in front of it.
  const ClipRects clip = VisibleArea(target, pixels);
  const Size back_size{back_.Width(), back_.Height()};
  const bool fits = std::all_of(changed.begin(), changed.end(),
                                [&](const Region& r) { return r.Extent() == back_size; });
  if (!window_shows_back_ || !fits) {
    window_shows_back_ = true;
    if (clip.Empty()) return;
    CopyClipped(pixels, back_.View(), target, clip, form.Scale());
    backend.FlushWindow(form.Handle(), clip.Rects());
    return;
  }
  const std::span<const Rect> sent =
      CopyChanged(pixels, back_.View(), target, clip, changed, damage_, form.Scale());
  if (!sent.empty()) backend.FlushWindow(form.Handle(), sent);
}

void TDXDraw::Paint(const SurfaceView& window_pixels) {
  // A repaint shows the last frame again; the form sends the window whole.
  if (!initialized_ || in_progress_ || !has_back_) return;
  const Rect target = TargetRect();
  const ClipRects clip = VisibleArea(target, window_pixels);
  if (!clip.Empty()) CopyClipped(window_pixels, back_.View(), target, clip, Form().Scale());
}

Rect TDXDraw::TargetRect() const {
  // In the window's pixels: the back surface shows enlarged by the scale.
  const Rect control = ScreenRectInForm();
  const Size back = Form().Scale().ToScreen(Size{back_.Width(), back_.Height()});
  const Rect target = Rect::FromSize(control.left, control.top, back.width, back.height);
  if (!center_) return target;
  return Rect::FromSize(target.left + (control.Width() - back.width) / 2,
                        target.top + (control.Height() - back.height) / 2, back.width, back.height);
}

ClipRects TDXDraw::VisibleArea(const Rect& area, const SurfaceView& window_pixels) const {
  ClipRects clip;
  clip.Add(area.Intersect(ScreenRectInForm()).Intersect(window_pixels.Whole()));
  const auto& controls = Form().Controls();
  const auto self = std::find(controls.begin(), controls.end(), this);
  if (self != controls.end()) {
    for (auto it = self + 1; it != controls.end(); ++it) {
      if ((*it)->Visible()) clip.Subtract((*it)->ScreenRectInForm());
    }
  }
  return clip;
}

void TDXDraw::BoundsChanged() {
  // A new size while initialised makes a new, black back surface; the
  // clients' surfaces stay as they are.
  if (!initialized_ || in_progress_ || !auto_size_) return;
  SurfaceWidth = std::max(Width(), 1);
  SurfaceHeight = std::max(Height(), 1);
  MakeBackSurface();
}

}  // namespace abc

#include "platform/dx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "platform/errors.h"

namespace abc {

namespace {

// The names our own components give the failure messages.
constexpr const char* kDisplayLibrary = "libSDL2-2.0.so.0";
constexpr const char* kDisplayDevice = "SDL video";
constexpr const char* kUnsupportedDesktop =
    "Necessary: a desktop of 15, 16, 24 or 32 bits per pixel in RGB";

// At most this many rectangles remain when the covering controls are cut out
// of the drawing control; more covering controls than this are not needed.
constexpr std::size_t kMaxClipRects = 16;

// What the window system spends on one more rectangle of a present, in
// bytes of pixels sent (a request, its reply-less round through the server,
// the server's own bookkeeping of the damage): rows of changed pixels are
// sent as one rectangle with the rows around them when that sends fewer
// bytes in vain than this.
constexpr std::int64_t kRectCostBytes = 4096;
// The rectangles a present of a frame usually needs.
constexpr std::size_t kUsualRects = 64;

struct ClipList {
  std::array<Rect, kMaxClipRects> rects;
  std::size_t count = 0;

  void Add(const Rect& r) {
    if (!r.Empty() && count < rects.size()) rects[count++] = r;
  }
  // Removes `hole` from every rectangle, splitting each into up to four.
  void Subtract(const Rect& hole) {
    ClipList out;
    for (std::size_t i = 0; i < count; ++i) {
      const Rect& r = rects[i];
      const Rect h = r.Intersect(hole);
      if (h.Empty()) {
        out.Add(r);
        continue;
      }
      out.Add(Rect{r.left, r.top, r.right, h.top});
      out.Add(Rect{r.left, h.bottom, r.right, r.bottom});
      out.Add(Rect{r.left, h.top, h.left, h.bottom});
      out.Add(Rect{h.right, h.top, r.right, h.bottom});
    }
    *this = out;
  }
};

// The part of `area` that lies inside the window and is not covered by a
// visible control placed in front of `control`.
ClipList VisibleArea(const TControl& control, const Rect& area, const SurfaceView& window_pixels) {
  ClipList clip;
  clip.Add(area.Intersect(control.ClientRectInForm())
               .Intersect(Rect{0, 0, window_pixels.width, window_pixels.height}));
  const auto& controls = control.Form().Controls();
  const auto self = std::find(controls.begin(), controls.end(), &control);
  if (self != controls.end()) {
    for (auto it = self + 1; it != controls.end(); ++it) {
      if ((*it)->Visible()) clip.Subtract((*it)->ClientRectInForm());
    }
  }
  return clip;
}

void FillBlack(const SurfaceView& s, const Rect& rect) {
  const Rect r = rect.Intersect(Rect{0, 0, s.width, s.height});
  if (r.Empty() || s.Empty()) return;
  const int bpp = s.format->bytes_per_pixel;
  for (int y = r.top; y < r.bottom; ++y) {
    std::memset(s.Row(y) + r.left * bpp, 0, static_cast<std::size_t>(r.Width()) * bpp);
  }
}

}  // namespace

// ---------------------------------------------------------------- TDXTimer

TDXTimer::TDXTimer(TApplication& application, const ObjectDescription* description)
    : application_(application) {
  if (description != nullptr) {
    enabled_ = description->Boolean("Enabled", true);
    active_only_ = description->Boolean("ActiveOnly", true);
    interval_ms_ = static_cast<std::uint32_t>(description->Integer("Interval", 1000));
    OnTimerName = description->Identifier("OnTimer", "");
  }
  // The clock starts now if the application is active, else at the next
  // activation.
  running_ = !active_only_ || application_.Active();
  previous_tick_ms_ = application_.GetBackend().NowMs();
  application_.SetIdleHandler(this);
}

TDXTimer::~TDXTimer() {
  if (application_.GetIdleHandler() == this) application_.SetIdleHandler(nullptr);
}

void TDXTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  running_ = false;
}

std::int32_t TDXTimer::OnIdle() {
  if (!enabled_) return -1;
  if (active_only_ && !application_.Active()) {
    running_ = false;
    return -1;
  }
  const std::uint32_t now = application_.GetBackend().NowMs();
  if (!running_) {
    // Counted afresh from the (re)activation: the next tick is one interval
    // away and none is caught up.
    running_ = true;
    previous_tick_ms_ = now;
  }
  const auto interval = static_cast<std::int32_t>(interval_ms_);
  // The clock wraps at 2^32 ms; the signed difference stays right across it.
  const auto elapsed = static_cast<std::int32_t>(now - previous_tick_ms_);
  if (elapsed < interval) return interval - elapsed;
  previous_tick_ms_ = now;
  const std::int32_t lag_count = std::max(interval > 0 ? elapsed / interval : 1, 1);
  if (OnTimer) {
    try {
      OnTimer(this, lag_count);
    } catch (...) {
      // Reported, and the clock carries on.
      application_.HandleCurrentException();
    }
  }
  if (!enabled_) return -1;
  // The handler's own time counts toward the next interval: sleep only for
  // what is left of it, so a slow frame does not stretch the period.
  const auto spent =
      static_cast<std::int32_t>(application_.GetBackend().NowMs() - previous_tick_ms_);
  return spent < interval ? interval - spent : 0;
}

// ---------------------------------------------------------------- TDXDraw

TDXDraw::TDXDraw(TForm& form, const ObjectDescription& description)
    : TControl(form, nullptr, &description) {
  rects_.reserve(kUsualRects);
  region_rects_.reserve(kUsualRects);
  auto_size_ = description.Boolean("AutoSize", true);
  center_ = description.SetContains("Options", "doCenter");
  // doWaitVBlank is left unread: no window system here tells a program when
  // the display's vertical blank comes, so a frame goes out when it is ready.
  SurfaceWidth = description.Integer("SurfaceWidth", Width());
  SurfaceHeight = description.Integer("SurfaceHeight", Height());
}

TDXDraw::~TDXDraw() {
  Finalize();
  // The clients forget this surface; copy first, since they unlink themselves.
  const std::vector<DXDrawClient*> clients = clients_;
  for (DXDrawClient* c : clients) c->DXDrawNotify(*this, DXDrawNotification::kDestroy);
}

const PixelFormat& TDXDraw::Format() const {
  return format_ != nullptr ? *format_ : Form().Application().GetBackend().DesktopFormat();
}

void TDXDraw::RemoveClient(DXDrawClient* client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void TDXDraw::Notify(DXDrawNotification notification) {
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
  ++back_version_;
}

void TDXDraw::Initialize() {
  initialize_requested_ = true;
  Finalize();
  Backend& backend = Form().Application().GetBackend();
  in_progress_ = true;
  try {
    const WindowHandle window = Form().HandleNeeded();
    if (backend.DrawDeviceStepFails(DrawDeviceStep::kLoadLibrary, window)) {
      throw Exception(FormatMessage("%s not loaded", std::string(kDisplayLibrary)));
    }
    if (backend.DrawDeviceStepFails(DrawDeviceStep::kCreateDevice, window)) {
      throw EDirectDrawError(
          FormatMessage("%s cannot be initialized", std::string(kDisplayDevice)));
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
  FillBlack(back_.View(), Rect{0, 0, back_.Width(), back_.Height()});
  const SurfaceView pixels = backend.WindowPixels(window);
  if (!pixels.Empty()) {
    const ClipList visible = VisibleArea(*this, ClientRectInForm(), pixels);
    for (std::size_t i = 0; i < visible.count; ++i) FillBlack(pixels, visible.rects[i]);
  }
  // The window's pixels are black in memory; what the screen shows of them
  // is not known until the next present sends them all.
  window_shows_back_ = false;
  ++back_version_;
  in_progress_ = false;
  Notify(DXDrawNotification::kRestore);
  // Window pixels given back are new memory: the controls in front of this
  // one (the hint) are painted into them again and the window is shown.
  if (pixels_were_lost) Form().Update();
  return true;
}

bool TDXDraw::IsDrawable() {
  if (!initialized_ || in_progress_ || !has_back_) return false;
  if (PrimaryLost()) {
    Restore();
    return !PrimaryLost();
  }
  return true;
}

SurfaceView TDXDraw::PresentablePixels() {
  if (!initialized_ || in_progress_) return SurfaceView{};
  if (PrimaryLost() && (!Restore() || PrimaryLost())) return SurfaceView{};
  TForm& form = Form();
  if (!form.HandleAllocated() || !form.Visible() || !Showing()) return SurfaceView{};
  return form.Application().GetBackend().WindowPixels(form.Handle());
}

void TDXDraw::Present(std::span<const Region> changed) {
  const SurfaceView pixels = PresentablePixels();
  if (pixels.Empty()) return;
  const Size back_size{back_.Width(), back_.Height()};
  const bool fits = std::all_of(changed.begin(), changed.end(),
                                [&](const Region& r) { return r.Extent() == back_size; });
  if (!window_shows_back_ || !fits) {
    CopyToWindow(pixels, Send::kNow);
    window_shows_back_ = true;
    return;
  }
  CopyChangedToWindow(pixels, changed);
}

void TDXDraw::Paint(const SurfaceView& window_pixels) {
  // A repaint shows the last frame again.
  if (!initialized_ || in_progress_ || !has_back_) return;
  CopyToWindow(window_pixels, Send::kByForm);
}

Rect TDXDraw::TargetRect() const {
  const Rect control = ClientRectInForm();
  const Rect target = Rect::FromSize(control.left, control.top, back_.Width(), back_.Height());
  if (!center_) return target;
  return Rect::FromSize(target.left + (control.Width() - back_.Width()) / 2,
                        target.top + (control.Height() - back_.Height()) / 2, back_.Width(),
                        back_.Height());
}

void TDXDraw::CopyChangedToWindow(const SurfaceView& window_pixels,
                                  std::span<const Region> regions) {
  const Rect target = TargetRect();
  const ClipList clip = VisibleArea(*this, target, window_pixels);
  if (clip.count == 0) return;
  const SurfaceView src = back_.View();
  const int bpp = window_pixels.format->bytes_per_pixel;
  const std::int64_t rect_cost_pixels = kRectCostBytes / bpp;
  // With nothing in front and the whole back surface in the window, the
  // changed rows are copied and sent as they are.
  const bool whole = clip.count == 1 && clip.rects[0] == target;
  const Size window_size{window_pixels.width, window_pixels.height};
  if (!whole && sent_.Extent() != window_size) sent_.Resize(window_size);
  rects_.clear();
  for (const Region& changed : regions) {
    if (whole) {
      for (int y = changed.FirstRow(); y < changed.EndRow(); ++y) {
        const Span span = changed.Row(y);
        if (span.Empty()) continue;
        std::memcpy(window_pixels.Row(y + target.top) + (span.left + target.left) * bpp,
                    src.Row(y) + span.left * bpp, static_cast<std::size_t>(span.Width()) * bpp);
      }
      changed.Cover(region_rects_, rect_cost_pixels);
      for (const Rect& r : region_rects_) {
        rects_.push_back(r.Moved(target.left, target.top));
      }
      continue;
    }
    sent_.Clear();
    for (int y = changed.FirstRow(); y < changed.EndRow(); ++y) {
      const Span span = changed.Row(y);
      if (span.Empty()) continue;
      const int window_y = y + target.top;
      for (std::size_t i = 0; i < clip.count; ++i) {
        const Rect& c = clip.rects[i];
        if (window_y < c.top || window_y >= c.bottom) continue;
        const int left = std::max(span.left + target.left, c.left);
        const int right = std::min(span.right + target.left, c.right);
        if (left >= right) continue;
        std::memcpy(window_pixels.Row(window_y) + left * bpp,
                    src.Row(y) + (left - target.left) * bpp,
                    static_cast<std::size_t>(right - left) * bpp);
        sent_.AddSpan(window_y, left, right);
      }
    }
    // The rectangles may take in pixels beside the changed ones, even of the
    // controls in front; the window's pixels hold what it shows there, so
    // sending them again changes nothing.
    sent_.Cover(region_rects_, rect_cost_pixels);
    rects_.insert(rects_.end(), region_rects_.begin(), region_rects_.end());
  }
  if (rects_.empty()) return;
  Form().Application().GetBackend().FlushWindow(Form().Handle(), rects_);
}

void TDXDraw::CopyToWindow(const SurfaceView& window_pixels, Send send) {
  const Rect target = TargetRect();
  // The copy lands only on the visible part of this control: not outside it,
  // not outside the window, and not on the controls in front of it.
  const ClipList clip = VisibleArea(*this, target, window_pixels);
  if (clip.count == 0) return;
  Backend& backend = Form().Application().GetBackend();

  const SurfaceView src = back_.View();
  const int bpp = window_pixels.format->bytes_per_pixel;
  for (std::size_t i = 0; i < clip.count; ++i) {
    const Rect& r = clip.rects[i];
    const auto bytes = static_cast<std::size_t>(r.Width()) * bpp;
    // A band of whole rows that lie back to back on both sides is one copy.
    if (bytes == static_cast<std::size_t>(src.pitch) &&
        bytes == static_cast<std::size_t>(window_pixels.pitch) && r.left == target.left) {
      std::memcpy(window_pixels.Row(r.top), src.Row(r.top - target.top),
                  bytes * static_cast<std::size_t>(r.Height()));
      continue;
    }
    for (int y = r.top; y < r.bottom; ++y) {
      std::memcpy(window_pixels.Row(y) + r.left * bpp,
                  src.Row(y - target.top) + (r.left - target.left) * bpp, bytes);
    }
  }
  if (send == Send::kNow) {
    backend.FlushWindow(Form().Handle(), std::span<const Rect>(clip.rects.data(), clip.count));
  }
}

void TDXDraw::BoundsChanged() {
  // A new size while initialised makes a new, black back surface; the
  // clients' surfaces stay as they are.
  if (!initialized_ || in_progress_ || !auto_size_) return;
  SurfaceWidth = std::max(Width(), 1);
  SurfaceHeight = std::max(Height(), 1);
  MakeBackSurface();
}

// ---------------------------------------------------------------- TDXForm

WindowSpec TDXForm::MakeWindowSpec() const {
  WindowSpec spec = TForm::MakeWindowSpec();
  spec.taskbar = TaskbarEntry::kShown;
  return spec;
}

}  // namespace abc

#include "shell/FenetreForm.h"

#include "scene/wrapping.h"
#include "shell/InteractionForm.h"

namespace abc::shell {

namespace {

// Where FormCreate puts the window before it is centred.
constexpr int kCreateLeft = 0;
constexpr int kCreateTop = 0;

// The help hint.
constexpr std::int32_t kHintWaiting = 0;
constexpr std::int32_t kHintShowingNow = 1;
constexpr std::int32_t kHintShown = 2;
constexpr int kHintTop = 569;
constexpr std::uint32_t kHintShownMs = 5000;

// Each arrow press moves the resting letter by this much.
constexpr std::int32_t kArrowStep = 2;

}  // namespace

void ResetFenetreUnit() {
  Fenetre = nullptr;
  Scene = scene::SceneState{};
  Random = scene::RandomGenerator{};
}

TFenetre::TFenetre(TApplication& application) : TDXForm(application, "Fenetre") {
  Fenetre = this;
  const ObjectDescription& d = Description();
  DXDraw = std::make_unique<TDXDraw>(*this, *d.Child("DXDraw"));
  DXTimer = std::make_unique<TDXTimer>(application, d.Child("DXTimer"));
  // The frame clock is the loop's one idle handler: its ticks come from the
  // loop's idle step.
  application.Loop().SetIdleHandler(*DXTimer);
  ImageList = std::make_unique<scene::TDXImageList>(
      *d.Child("ImageList"), DXDraw.get(),
      [&application](const std::exception& error) { application.HandleException(error); });
  Timer = std::make_unique<TTimer>(application, d.Child("Timer"));
  const ObjectDescription& panel = *d.Child("Panel");
  Panel = std::make_unique<TPanel>(*this, nullptr, panel);
  Aide = std::make_unique<TLabel>(*this, Panel.get(), *panel.Child("Aide"));
  // The form's handlers by name. A name the description gives that is not
  // here fails now, before the window becomes a client of its drawing surface.
  FormHandlers handlers;
  handlers.notify = {{"FormCreate", [this](void* sender) { FormCreate(sender); }},
                     {"TimerTimer", [this](void* sender) { TimerTimer(sender); }}};
  handlers.keys = {
      {"FormKeyDown", [this](void* s, std::uint16_t& k, ShiftState m) { FormKeyDown(s, k, m); }},
      {"FormKeyUp", [this](void* s, std::uint16_t& k, ShiftState m) { FormKeyUp(s, k, m); }}};
  handlers.frame_ticks = {{"DXTimerTimer", [this](void* sender, std::int32_t lag_count) {
                             DXTimerTimer(sender, lag_count);
                           }}};
  BindHandlers(handlers, {DXTimer.get(), Timer.get()});
  DXDraw->AddClient(this);
  if (Stage == PieceStage::kHostWindow) {
    // No window of the program is ever active in a host's window, so the
    // frames run regardless; and the keys there are the host's, so there is
    // no hint about them.
    DXTimer->SetActiveOnly(false);
    Timer->SetEnabled(false);
    // Only a host asks for the start again (a locker, once its password
    // prompt has closed).
    application.OnSceneReset = [this] { RestartScene(); };
  }
}

TFenetre::~TFenetre() {
  if (Stage == PieceStage::kHostWindow) Application().OnSceneReset = nullptr;
  // The drawing surface is finalised before the picture list goes.
  DXDraw.reset();
  if (Fenetre == this) Fenetre = nullptr;
}

void TFenetre::FormCreate(void*) {
  Cursor = kCursorNone;
  // The window takes its size on the screen; its controls keep the piece's
  // own pixels.
  const PixelScale scale = Scale();
  SetLeft(kCreateLeft);
  SetTop(kCreateTop);
  SetWidth(scale.ToScreen(kMainWindowSize.width));
  SetHeight(scale.ToScreen(kMainWindowSize.height));
  // The drawing control has no window of its own and shows the window's
  // pointer, hidden above, so it needs no setting of its own.
  DXDraw->Initialize();
  StartScene();
}

void TFenetre::StartScene() {
  Random.Seed(Settings.seed ? *Settings.seed : scene::SeedFromTimeOfDay());
  // Truncating division, as the width of "a" is odd.
  Scene.HomeX = Random.Random(scene::FrameConstants::kHomeRange - ImageList->Items(0).Width() / 2);
  Scene.FrameCount = 0;
  Scene.Leaving = false;
}

void TFenetre::RestartScene() {
  Scene = scene::SceneState{};
  Random = scene::RandomGenerator{};
  frame_areas_ = scene::FrameAreas{};
  StartScene();
}

void TFenetre::FormKeyDown(void*, std::uint16_t& key, ShiftState) {
  // Left adds and Right subtracts: the letter moves against the arrow.
  switch (key) {
    case vk::kLeft:
      Scene.HomeX = scene::WrappingAdd(Scene.HomeX, kArrowStep);
      break;
    case vk::kRight:
      Scene.HomeX = scene::WrappingAdd(Scene.HomeX, -kArrowStep);
      break;
    case vk::kF1:
      // A host's window has no room for a help window of the program's own.
      if (Stage == PieceStage::kDesktop) Application().CreateForm(Interaction);
      break;
    default:
      break;
  }
}

void TFenetre::FormKeyUp(void*, std::uint16_t& key, ShiftState) {
  // In a host's window the host ends the piece; it never leaves by itself.
  if (key == vk::kEscape && Stage == PieceStage::kDesktop) Scene.Leaving = true;
}

void TFenetre::TimerTimer(void*) {
  if (Tag == kHintWaiting) Tag = kHintShowingNow;
  if (Tag == kHintShowingNow) {
    Panel->SetWidth(Aide->Width());
    Panel->SetHeight(Aide->Height());
    Panel->SetLeft((ClientWidth() - Panel->Width()) / 2);
    Panel->SetTop(kHintTop);
    Panel->SetVisible(true);
    Timer->SetInterval(kHintShownMs);
    Tag = kHintShown;
  } else if (Tag == kHintShown && Panel) {
    Panel->SetVisible(false);
    Timer->SetEnabled(false);
    // The hint and its clock are never used again. The clock is the caller
    // of this handler, so it goes once the handler has returned.
    Aide.reset();
    Panel.reset();
    Application().Loop().RunAfterMessage([this] { Timer.reset(); });
  }
}

void TFenetre::DXDrawNotify(TDXDraw& sender, DXDrawNotification notification) {
  if (notification == DXDrawNotification::kBackSurfaceMade) frame_areas_.known = false;
  if (notification == DXDrawNotification::kDestroy) sender.RemoveClient(this);
}

void TFenetre::DXTimerTimer(void*, std::int32_t) {
  // The frame clock stops for good before the drawing surface goes, at the
  // end of the leave sequence below, so every tick finds it.
  TDXDraw& draw = *DXDraw;
  // An undrawable surface closes the window, but the frame still runs: its
  // clear, draws and present then do nothing, and the random draws go on.
  if (!draw.IsDrawable()) Close();
  scene::DrawScene(Scene, *ImageList, draw.Surface(), Random, frame_areas_);
  draw.Present(frame_areas_.changed);
  // Only the developer tools (the frame exporter, the tests) watch frames.
  if (Settings.on_frame && HandleAllocated()) {
    Settings.on_frame(Application().GetBackend().WindowPixels(Handle()));
  }
  if (scene::LeaveComplete(Scene, *ImageList)) {
    DXTimer->SetEnabled(false);
    DXDraw->SetVisible(false);
    DXDraw.reset();
    Close();
  }
}

}  // namespace abc::shell

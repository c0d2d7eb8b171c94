// The main window: the animation, the keys and the help hint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/draw/draw_surface.h"
#include "platform/draw/dx_form.h"
#include "platform/draw/frame_clock.h"
#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/timer.h"
#include "scene/frame.h"
#include "scene/picture_list.h"
#include "scene/random.h"
#include "shell/piece_stage.h"

namespace abc::shell {

class TFenetre : public TDXForm, private DXDrawClient {
 public:
  explicit TFenetre(TApplication& application);
  ~TFenetre() override;

  // Components, in the order the description declares them.
  std::unique_ptr<TDXDraw> DXDraw;
  std::unique_ptr<TDXTimer> DXTimer;
  std::unique_ptr<scene::TDXImageList> ImageList;
  std::unique_ptr<TTimer> Timer;
  std::unique_ptr<TPanel> Panel;
  std::unique_ptr<TLabel> Aide;

  void DXTimerTimer(void* sender, std::int32_t lag_count);
  void FormCreate(void* sender);
  void FormKeyUp(void* sender, std::uint16_t& key, ShiftState shift);
  void FormKeyDown(void* sender, std::uint16_t& key, ShiftState shift);
  void TimerTimer(void* sender);

 private:
  // Seeds the generator and places the resting letter: the scene's start,
  // from its first frame.
  void StartScene();
  // The host asked for the start again: the scene and the generator back at
  // their starting values, then started as at the program's start; the next
  // frame clears the whole surface, as the first frame does.
  void RestartScene();

  // The drawing surface tells when its back surface was made anew, and with
  // it what the frames drew there is gone.
  void DXDrawNotify(TDXDraw& sender, DXDrawNotification notification) override;

  // Where the frames have drawn on the back surface, so that each frame
  // clears and presents only what changed.
  scene::FrameAreas frame_areas_;
};

// The main window's client area in the piece's own pixels; on the screen it
// takes this times the window system's scale.
inline constexpr Size kMainWindowSize{800, 600};

// The main window, set when its construction begins.
inline TFenetre* Fenetre = nullptr;

// The scene's state and the program's random generator.
inline scene::SceneState Scene;
inline scene::RandomGenerator Random;

// Where this run of the piece plays, set before the main window is made.
inline PieceStage Stage = PieceStage::kDesktop;

// Settings of a run that a developer tool may change; the program itself
// uses the defaults.
struct RunSettings {
  // Seeds the random generator with this value instead of the time of day.
  std::optional<std::uint32_t> seed;
  // Called after each frame has been presented, with the main window's pixels.
  std::function<void(const SurfaceView& window_pixels)> on_frame;
};
inline RunSettings Settings;

// Puts the unit's variables back to their starting values, as at program start.
void ResetFenetreUnit();

}  // namespace abc::shell

// The scene: one frame of the resting "a" and the turning, pulsing,
// jittering "cbb", and the leave sequence.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/region.h"
#include "platform/surface.h"
#include "scene/picture_list.h"
#include "scene/random.h"

namespace abc::scene {

// Every number the frame uses.
struct FrameConstants {
  static constexpr std::int32_t kLetterCodeBase = 97;  // "a" is picture 0
  static constexpr long double kAnchorScale = 0.625L;
  static constexpr std::int32_t kAnchorTop = 375;
  static constexpr std::int32_t kSlideStep = 10;
  static constexpr std::int32_t kSwirlStartX = 201;
  static constexpr std::int32_t kSwirlStartY = 376;
  static constexpr std::int32_t kSwirlStartJitter = 3;
  static constexpr long double kSwirlScale = 1.25L;
  static constexpr long double kPulseAmplitude = 126;
  static constexpr long double kPulseCentre = 127;
  static constexpr long double kPulseOffset = 5;
  static constexpr std::int32_t kPulseJitter = 15;
  static constexpr std::int32_t kPenJitter = 50;
  static constexpr std::int32_t kFadeFloor = -20;
  static constexpr double kPivotFraction = 0.0;
  static constexpr std::int32_t kAnchorAlpha = 255;
  static constexpr std::int32_t kHomeRange = 800;  // HomeX < 800 - (width of "a") div 2
  static constexpr std::string_view kAnchorWord = "a";
  static constexpr std::string_view kSwirlWord = "cbb";
};

// The scene's state, under the names the handlers use.
struct SceneState {
  std::int32_t FrameCount = 0;  // frame number; its low 8 bits are the angle
  std::int32_t SwirlAlpha = 0;  // opacity of the swirl letter being drawn
  std::int32_t HomeX = 0;       // resting x of the anchor letter
  std::int32_t AnchorX = 0;     // x of the anchor letter's left edge
  std::int32_t PenX = 0;        // pivot of the next swirl letter
  std::int32_t PenY = 0;
  std::int32_t LetterIndex = 0;
  std::string_view CurrentWord;  // points at one of the two constant words
  bool Leaving = false;
};

// One frame, all but the drawable check and the present that the frame
// handler makes around it: clears `back` (which may be empty when the drawing
// surface is not there: then nothing is drawn, but the state and the random
// draws advance just the same), draws the anchor letter and the swirl word,
// and advances the frame counter.
void DrawScene(SceneState& state, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random);

// Where the frames have drawn on a back surface, draw by draw: the anchor
// letter first, then each letter of the swirl word.
struct FrameAreas {
  static constexpr std::size_t kDraws = 4;
  // Where each draw may have left pixels other than black; every pixel of
  // the surface outside them is black.
  std::array<Region, kDraws> drawn;
  // What each draw of the last frame may have changed: what it cleared and
  // what it drew.
  std::array<Region, kDraws> changed;
  // Where the anchor letter stands on the surface.
  Rect anchor;
  // False while nothing is known of the surface (at first, and after it was
  // made anew or its pixels were given back): the next frame clears it whole.
  bool known = false;
};

// The same frame, pixel for pixel, but the clear blacks out only what the
// frames before drew, and an anchor letter that stands where it stood and
// that nothing else touched is left as it is; `areas` then says where each
// draw left its pixels and what it changed.
void DrawScene(SceneState& state, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random, FrameAreas& areas);

// True once the leave sequence is complete: the anchor letter is wholly off
// the window and the fade has reached its floor.
bool LeaveComplete(const SceneState& state, TDXImageList& images);

}  // namespace abc::scene

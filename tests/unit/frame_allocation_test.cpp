// A frame must not touch the heap: every frame is drawn from scratch ten times
// a second for as long as the program runs, so anything it allocated would
// cost time at every frame and, if kept, memory without end.
//
// This file replaces the global allocation functions of the whole test
// program with ones that count each allocation and otherwise behave as the
// standard ones do (they take their memory from malloc). The count is only
// read by the tests below; for every other test the replacement is invisible.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/timer.h"
#include "platform/memory/memory_backend.h"
#include "platform/surface.h"
#include "scene/draw_ops.h"
#include "scene/turn_cache.h"
#include "shell/FenetreForm.h"
#include "shell/program.h"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

void* CountedAllocation(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may give a null pointer; operator new must give a unique one.
  return std::malloc(size == 0 ? 1 : size);
}

// Kept out of line: where the compiler sees operator new and this free meet
// inside one function, it would take the pair for a mismatch.
[[gnu::noinline]] void ReleaseAllocation(void* p) noexcept {
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = CountedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = CountedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
  ReleaseAllocation(p);
}
void operator delete[](void* p) noexcept {
  ReleaseAllocation(p);
}
void operator delete(void* p, std::size_t) noexcept {
  ReleaseAllocation(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  ReleaseAllocation(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  ReleaseAllocation(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  ReleaseAllocation(p);
}

namespace abc::shell {
namespace {

constexpr std::uint32_t kSeed = 7;
constexpr Size kScreen{1024, 768};
// A whole turn of the swirl word: every angle, opacity and pen swing once.
constexpr int kFramesPerTurn = 256;
// Frames drawn before counting: during the first turn the turned draws take
// memory to remember each angle, and buffers that live as long as the window
// settle.
constexpr int kWarmUpFrames = kFramesPerTurn + 3;
constexpr int kCountedFrames = kFramesPerTurn;
// In a whole run, frames after the first turn and after the hint has come
// and gone (it shows from 2 s to 7 s, frames 20 to 70), so that the loop has
// nothing left to do but frames it has drawn before.
constexpr std::uint64_t kSteadyFrom = 300;
static_assert(kSteadyFrom > kFramesPerTurn);
constexpr std::uint64_t kSteadyTo = kSteadyFrom + kCountedFrames;

std::uint64_t Allocations() {
  return g_allocations.load(std::memory_order_relaxed);
}

class FrameAllocationTest : public ::testing::TestWithParam<const PixelFormat*> {
 protected:
  void SetUp() override {
    Settings = RunSettings{};
    Settings.seed = kSeed;
  }
  void TearDown() override { Settings = RunSettings{}; }
};

// The frame handler alone: drawable check, clear, the four draws and the
// copy into the window, called as the frame clock calls it.
TEST_P(FrameAllocationTest, FrameHandlerAllocatesNothing) {
  ResetFenetreUnit();
  MemoryBackend backend(kScreen, *GetParam());
  {
    TApplication application(backend, "abc");
    application.CreateForm(Fenetre);
    TFenetre& main = *Fenetre;
    for (int i = 0; i < kWarmUpFrames; ++i) main.DXTimerTimer(&main, 1);
    const int presented_before = backend.flush_count;
    const std::uint64_t before = Allocations();
    for (int i = 0; i < kCountedFrames; ++i) main.DXTimerTimer(&main, 1);
    const std::uint64_t allocations = Allocations() - before;
    EXPECT_GT(backend.flush_count, presented_before) << "frames not presented";
    const SurfaceView back = main.DXDraw->Surface();
    bool shown = true;
    for (int y = 0; y < back.height && shown; ++y) {
      for (int x = 0; x < back.width && shown; ++x) {
        shown = backend.ShownPixel(main.Handle(), x, y) == ReadPixel(back, x, y);
      }
    }
    EXPECT_TRUE(shown) << "the screen does not show the last frame";
    EXPECT_EQ(allocations, 0u) << "allocations in " << kCountedFrames << " frames";
    application.ExitProcessing();
  }
  Fenetre = nullptr;
}

// The whole loop in its steady state: from one frame to the next the program
// waits, wakes, runs its idle step and draws, and none of it allocates.
TEST_P(FrameAllocationTest, SteadyLoopAllocatesNothing) {
  MemoryBackend backend(kScreen, *GetParam());
  std::uint64_t frames = 0;
  std::uint64_t at_start = 0;
  std::uint64_t at_end = 0;
  Settings.on_frame = [&](const SurfaceView&) {
    ++frames;
    if (frames == kSteadyFrom) at_start = Allocations();
    if (frames == kSteadyTo) {
      at_end = Allocations();
      backend.SetEndOfTime(backend.NowMs());
    }
  };
  RunProgram(backend, "abc");
  ASSERT_GE(frames, kSteadyTo);
  EXPECT_EQ(at_end - at_start, 0u)
      << "allocations between frame " << kSteadyFrom << " and " << kSteadyTo;
}

// The counter itself: a test that saw no allocation because nothing was
// counted would prove nothing.
TEST(FrameAllocationCounter, CountsEveryAllocation) {
  const std::uint64_t before = Allocations();
  // Direct calls: a compiler may leave out a new-expression whose result is
  // only deleted, but never a call of the allocation function itself.
  ::operator delete(::operator new(1));
  ::operator delete[](::operator new[](2));
  ::operator delete(::operator new(3, std::nothrow));
  EXPECT_EQ(Allocations() - before, 3u);
}

// A turn's memory is taken by its first draw, whatever that draw paints: a
// first draw that paints nothing or lands mostly off the surface still makes
// room for every row of the turn, so that later draws of it, wherever they
// land, take none. Both kinds of picture: ink of one value (rows learnt whole
// at the first draw) and of many (rows learnt as draws see them, in room set
// aside by the first).
TEST(TurnAllocation, DrawsAfterATurnsFirstAllocateNothing) {
  constexpr int kPictureWidth = 24;
  constexpr int kPictureHeight = 16;
  constexpr int kCanvasWidth = 48;
  constexpr int kCanvasHeight = 40;
  constexpr std::uint32_t kKey = 0xFFFFFF;
  struct Place {
    int x;
    int y;
    int alpha;
  };
  const Place firsts[] = {{10, 10, 0}, {10, -28, 255}, {-34, 12, 255}, {20, 30, 255}};
  const Place laters[] = {{10, 10, 255}, {4, 18, 128}, {-3, 2, 200}, {28, 24, 255}, {14, 8, 60}};
  const int angles[] = {0, 37, 64, 100, 128, 200};
  for (const bool one_ink_value : {true, false}) {
    Surface picture(kPictureWidth, kPictureHeight, kXrgb8888);
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        const bool ink = (x * 7 + y * 3) % 5 < 2;
        const std::uint32_t value = one_ink_value ? 0x102030u : 0x010203u * (x + y + 1);
        WritePixel(picture.View(), x, y, ink ? value : kKey);
      }
    }
    Surface canvas(kCanvasWidth, kCanvasHeight, kXrgb8888);
    for (const Place& first : firsts) {
      scene::TurnCache cache(picture.View(), kKey);
      scene::Pattern pattern;
      pattern.surface = picture.View();
      pattern.rect = Rect{0, 0, kPictureWidth, kPictureHeight};
      pattern.color_key = kKey;
      pattern.turn_cache = &cache;
      const auto draw = [&](const Place& at, int angle) {
        scene::RotateBlend(canvas.View(), at.x, at.y, 30, 20, pattern, 0.0, 0.0, angle, at.alpha);
      };
      for (const int angle : angles) draw(first, angle);
      const std::uint64_t before = Allocations();
      for (const int angle : angles) {
        for (const Place& at : laters) draw(at, angle);
      }
      EXPECT_EQ(Allocations() - before, 0u)
          << (one_ink_value ? "one ink value" : "many ink values") << ", first drawn at ("
          << first.x << ", " << first.y << ") with opacity " << first.alpha;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameAllocationTest, ::testing::ValuesIn(kAllPixelFormats),
                         [](const ::testing::TestParamInfo<const PixelFormat*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace abc::shell

// abc-bench: what one frame costs, next to what it must cost at least.
//
//   BM_Frame/<format>   one whole frame of the real program in its steady
//                       state: the main window's frame handler (drawable check,
//                       the clear of what the frame before drew, the anchor
//                       letter, the three turned letters, and Present's copy of
//                       the pixels that differ into the window's pixels and its
//                       flush), on the in-memory window system in that pixel
//                       format, after the letters have turned once (256
//                       frames); the frames go on turn after turn. Counters
//                       over one more whole turn, each frame timed alone:
//                       turn_median_ns and turn_max_ns, and what the window
//                       system is sent, sent_bytes_median and sent_bytes_max
//                       (pixel bytes of the flushed rectangles), rects_median
//   BM_FramePortable/<format>
//                       the same with the one-pixel loops that processors without
//                       AVX2 run
//   BM_FirstTurn/<format>
//                       the first 256 frames of a fresh program, while the
//                       turned draws learn each turn; items/s is frames per second
//   BM_Floor/<format>   one clear and one copy of an 800 x 600 surface: the
//                       memory traffic no frame can avoid
//   BM_StretchBlend/<format>/<mode>, BM_RotateBlend/<format>/<mode>
//                       one draw of the letter "b" at its swirl size (176 x 268),
//                       opaque and blended, the turned one with its turn
//                       remembered; items_processed counts the destination
//                       pixels the draw covers, so items/s is the rate per
//                       drawn pixel
//   BM_RotateBlendFirst/<format>/<mode>
//                       the same turned draw without a turn cache: every
//                       texel of every row is read
//
// The library's flags choose the benchmarks, the format and the output file;
// in the console format a table of each frame's cost as a multiple of its
// floor follows the runs (bench/floor_table.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/floor_table.h"
#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/timer.h"
#include "platform/memory/memory_backend.h"
#include "platform/surface.h"
#include "scene/draw_ops.h"
#include "scene/picture_list.h"
#include "scene/turn_cache.h"
#include "shell/FenetreForm.h"
#include "shell/InteractionForm.h"
#include "shell/SplashForm.h"

namespace {

constexpr abc::Size kScreen{1024, 768};
constexpr int kSurfaceWidth = 800;
constexpr int kSurfaceHeight = 600;
constexpr std::uint32_t kSeed = 7;
constexpr std::int32_t kLetterB = 1;
// The swirl size of "b" (1.25 of 141 x 214, rounded to nearest, halves to even).
constexpr std::int32_t kSwirlWidthB = 176;
constexpr std::int32_t kSwirlHeightB = 268;
// Where the single draws land: wholly inside the surface, turned or not.
constexpr std::int32_t kDrawX = 400;
constexpr std::int32_t kDrawY = 150;
// A turn that is no multiple of a quarter, so the walk crosses rows and columns.
constexpr std::int32_t kBenchAngle = 37;
constexpr std::int32_t kBlendAlpha = 128;
constexpr double kTopLeftPivot = 0.0;
constexpr std::uint32_t kProbeTexel = 0x00FFFFFFu;
// The swirl turns by 1/256 of a turn each frame.
constexpr int kFramesPerTurn = 256;

enum class DrawMode : std::uint8_t { kOpaque, kBlend };

std::int32_t AlphaFor(DrawMode mode) {
  return mode == DrawMode::kOpaque ? abc::scene::kOpaqueAlpha : kBlendAlpha;
}

// The real program's main window on the in-memory window system, made as
// start-up makes it (creation handler, drawing surface, picture surfaces in
// the window system's pixel format), without running the message loop: the
// benchmark calls the frame handler itself.
class ProgramInMemory {
 public:
  explicit ProgramInMemory(const abc::PixelFormat& format) : backend_(kScreen, format) {
    // What is sent is counted; keeping a copy of the screen is the window
    // system's work, not the program's.
    backend_.keep_screen = false;
    abc::shell::ResetFenetreUnit();
    abc::shell::Interaction = nullptr;
    abc::shell::Splash = nullptr;
    abc::shell::Settings = abc::shell::RunSettings{};
    abc::shell::Settings.seed = kSeed;
    application_.CreateForm(abc::shell::Fenetre);
  }
  ~ProgramInMemory() {
    application_.ExitProcessing();
    abc::shell::Fenetre = nullptr;
    abc::shell::Settings = abc::shell::RunSettings{};
  }
  ProgramInMemory(const ProgramInMemory&) = delete;
  ProgramInMemory& operator=(const ProgramInMemory&) = delete;

  abc::shell::TFenetre& Main() { return *abc::shell::Fenetre; }
  const abc::MemoryBackend::Window& MainWindow() const {
    return *backend_.Find(abc::shell::Fenetre->Handle());
  }

 private:
  abc::MemoryBackend backend_;
  abc::TApplication application_{backend_, "abc"};
};

template <class T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each frame of one whole turn timed alone, with what it sent the window system.
void CountOneTurn(benchmark::State& state, ProgramInMemory& program) {
  abc::shell::TFenetre& main = program.Main();
  const abc::MemoryBackend::Window& window = program.MainWindow();
  std::vector<double> times_ns;
  std::vector<std::int64_t> bytes;
  std::vector<std::int64_t> rects;
  for (int i = 0; i < kFramesPerTurn; ++i) {
    const std::int64_t bytes_before = window.flushed_bytes;
    const std::int64_t rects_before = window.flushed_rects;
    const auto start = std::chrono::steady_clock::now();
    main.DXTimerTimer(&main, 1);
    const auto end = std::chrono::steady_clock::now();
    times_ns.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    bytes.push_back(window.flushed_bytes - bytes_before);
    rects.push_back(window.flushed_rects - rects_before);
  }
  state.counters["turn_median_ns"] = Median(times_ns);
  state.counters["turn_max_ns"] = *std::max_element(times_ns.begin(), times_ns.end());
  state.counters["sent_bytes_median"] = static_cast<double>(Median(bytes));
  state.counters["sent_bytes_max"] =
      static_cast<double>(*std::max_element(bytes.begin(), bytes.end()));
  state.counters["rects_median"] = static_cast<double>(Median(rects));
}

// The window must hold the back surface after the frames: a frame that
// copied too little would be cheap and wrong.
bool WindowShowsBack(ProgramInMemory& program) {
  const abc::SurfaceView back = program.Main().DXDraw->Surface();
  const abc::SurfaceView window = program.MainWindow().pixels.View();
  for (int y = 0; y < back.height; ++y) {
    for (int x = 0; x < back.width; ++x) {
      if (abc::ReadPixel(window, x, y) != abc::ReadPixel(back, x, y)) return false;
    }
  }
  return true;
}

void BM_Frame(benchmark::State& state, const abc::PixelFormat* format,
              abc::scene::SpanEngine engine) {
  abc::scene::UseSpanEngine(engine);
  ProgramInMemory program(*format);
  abc::shell::TFenetre& main = program.Main();
  // The frames of the piece's steady state: the letters have made one whole
  // turn, so the turned draws know every turn (BM_FirstTurn measures the turn
  // before that).
  for (int i = 0; i < kFramesPerTurn; ++i) main.DXTimerTimer(&main, 1);
  for (auto _ : state) {
    main.DXTimerTimer(&main, 1);
    benchmark::ClobberMemory();
  }
  CountOneTurn(state, program);
  abc::scene::UseSpanEngine(abc::scene::SpanEngine::kBest);
  if (!WindowShowsBack(program)) state.SkipWithError("the window does not show the last frame");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_FirstTurn(benchmark::State& state, const abc::PixelFormat* format) {
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<ProgramInMemory>(*format);
    abc::shell::TFenetre& main = program->Main();
    state.ResumeTiming();
    for (int i = 0; i < kFramesPerTurn; ++i) main.DXTimerTimer(&main, 1);
    benchmark::ClobberMemory();
    state.PauseTiming();
    program.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFramesPerTurn);
}

void BM_Floor(benchmark::State& state, const abc::PixelFormat* format) {
  abc::Surface back(kSurfaceWidth, kSurfaceHeight, *format);
  abc::Surface window(kSurfaceWidth, kSurfaceHeight, *format);
  const abc::SurfaceView from = back.View();
  const abc::SurfaceView to = window.View();
  const std::size_t bytes = static_cast<std::size_t>(from.pitch) * from.height;
  for (auto _ : state) {
    std::memset(from.pixels, 0, bytes);
    benchmark::ClobberMemory();
    std::memcpy(to.pixels, from.pixels, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * bytes));
}

enum class DrawKind : std::uint8_t { kStretch, kRotate };

void Draw(DrawKind kind, const abc::SurfaceView& dst, const abc::scene::Pattern& pattern,
          std::int32_t alpha) {
  if (kind == DrawKind::kStretch) {
    const abc::Rect rect = abc::Rect::FromSize(kDrawX, kDrawY, kSwirlWidthB, kSwirlHeightB);
    abc::scene::StretchBlend(dst, rect, pattern, alpha);
  } else {
    abc::scene::RotateBlend(dst, kDrawX, kDrawY, kSwirlWidthB, kSwirlHeightB, pattern,
                            kTopLeftPivot, kTopLeftPivot, kBenchAngle, alpha);
  }
}

// The destination pixels a draw covers, colour key or not: the same draw of
// a pattern made only of one unkeyed colour onto a black surface, counted.
std::int64_t CoveredPixels(DrawKind kind, const abc::PixelFormat& format, abc::Size pattern_size) {
  abc::Surface probe(pattern_size.width, pattern_size.height, format);
  for (int y = 0; y < pattern_size.height; ++y) {
    for (int x = 0; x < pattern_size.width; ++x) abc::WritePixel(probe.View(), x, y, kProbeTexel);
  }
  abc::Surface dst(kSurfaceWidth, kSurfaceHeight, format);
  const abc::scene::Pattern pattern{
      probe.View(), abc::Rect{0, 0, pattern_size.width, pattern_size.height}, false, 0};
  Draw(kind, dst.View(), pattern, abc::scene::kOpaqueAlpha);
  std::int64_t covered = 0;
  for (int y = 0; y < kSurfaceHeight; ++y) {
    for (int x = 0; x < kSurfaceWidth; ++x) covered += abc::ReadPixel(dst.View(), x, y) != 0;
  }
  return covered;
}

// Whether a turned draw has its picture's turn cache, warmed by a first
// draw (as in the piece's steady state), or reads every texel it walks.
enum class TurnMemory : std::uint8_t { kRemembered, kNone };

void BM_Draw(benchmark::State& state, DrawKind kind, const abc::PixelFormat* format, DrawMode mode,
             TurnMemory memory) {
  // The letter's own picture surface, as the picture list makes it.
  ProgramInMemory program(*format);
  const abc::scene::TPictureCollectionItem& item = program.Main().ImageList->Items(kLetterB);
  const abc::scene::TDirectDrawSurface* source = item.PatternSurface(0);
  if (source == nullptr) {
    state.SkipWithError("the picture list has no surface for the letter");
    return;
  }
  const abc::SurfaceView view = source->View();
  abc::scene::TurnCache turns(view, source->ColorKey());
  const abc::scene::Pattern pattern{view, abc::Rect{0, 0, view.width, view.height},
                                    item.Transparent, source->ColorKey(),
                                    memory == TurnMemory::kRemembered ? &turns : nullptr};
  abc::Surface dst(kSurfaceWidth, kSurfaceHeight, *format);
  Draw(kind, dst.View(), pattern, AlphaFor(mode));
  const std::int32_t alpha = AlphaFor(mode);
  for (auto _ : state) {
    Draw(kind, dst.View(), pattern, alpha);
    benchmark::ClobberMemory();
  }
  const std::int64_t covered = CoveredPixels(kind, *format, abc::Size{view.width, view.height});
  state.counters["pixels_per_draw"] = static_cast<double>(covered);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * covered);
}

void RegisterAll() {
  for (const abc::PixelFormat* format : abc::kAllPixelFormats) {
    const std::string name(format->name);
    benchmark::RegisterBenchmark(("BM_Frame/" + name).c_str(), BM_Frame, format,
                                 abc::scene::SpanEngine::kBest)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("BM_Floor/" + name).c_str(), BM_Floor, format)
        ->Unit(benchmark::kNanosecond);
  }
  for (const abc::PixelFormat* format : abc::kAllPixelFormats) {
    const std::string name(format->name);
    benchmark::RegisterBenchmark(("BM_FramePortable/" + name).c_str(), BM_Frame, format,
                                 abc::scene::SpanEngine::kPortable)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("BM_FirstTurn/" + name).c_str(), BM_FirstTurn, format)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const abc::PixelFormat* format : abc::kAllPixelFormats) {
    const std::string name(format->name);
    for (const DrawMode mode : {DrawMode::kOpaque, DrawMode::kBlend}) {
      const std::string suffix = name + (mode == DrawMode::kOpaque ? "/opaque" : "/blend");
      benchmark::RegisterBenchmark(("BM_StretchBlend/" + suffix).c_str(), BM_Draw,
                                   DrawKind::kStretch, format, mode, TurnMemory::kNone)
          ->Unit(benchmark::kNanosecond);
      benchmark::RegisterBenchmark(("BM_RotateBlend/" + suffix).c_str(), BM_Draw, DrawKind::kRotate,
                                   format, mode, TurnMemory::kRemembered)
          ->Unit(benchmark::kNanosecond);
      benchmark::RegisterBenchmark(("BM_RotateBlendFirst/" + suffix).c_str(), BM_Draw,
                                   DrawKind::kRotate, format, mode, TurnMemory::kNone)
          ->Unit(benchmark::kNanosecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  abc::bench::RunBenchmarksWithFloorTable();
  benchmark::Shutdown();
  return 0;
}

// Shared by the tests that run the whole program on the in-memory window
// system: the handles it hands out, a fixture that makes every run
// deterministic and independent of the runs before it, and small helpers to
// read the record.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/memory/memory_backend.h"
#include "platform/surface.h"
#include "shell/FenetreForm.h"
#include "shell/InteractionForm.h"
#include "shell/SplashForm.h"
#include "shell/program.h"

namespace abc::shell::test {

using Action = MemoryBackend::Action;

// The in-memory window system numbers windows from 1 in creation order: the
// backdrop is made first, the main window's system window next (by its
// creation handler), then one window for each help window.
inline constexpr WindowHandle kBackdrop = 1;
inline constexpr WindowHandle kMain = 2;
inline constexpr WindowHandle kFirstHelp = 3;
inline constexpr WindowHandle kSecondHelp = 4;

inline constexpr std::uint32_t kSeed = 0x2468ACE1u;
inline constexpr std::string_view kProgramPath = "/usr/bin/abc";
inline constexpr std::uint32_t kFrameIntervalMs = 100;
inline constexpr std::uint32_t kHintFirstTickMs = 2000;
inline constexpr std::uint32_t kHintShownMs = 5000;
inline constexpr std::uint32_t kHelpShownMs = 5000;
inline constexpr int kMainWidth = 800;
inline constexpr int kMainHeight = 600;
// Where a help window lies from the main window's top left corner.
inline constexpr int kHelpOffsetLeft = 10;
inline constexpr int kHelpOffsetTop = 18;
inline constexpr std::uint32_t kWhiteBgr = 0xFFFFFF;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings = RunSettings{};
    Settings.seed = kSeed;
  }
  void TearDown() override { Settings = RunSettings{}; }

  static ProgramResult Run(MemoryBackend& backend) { return RunProgram(backend, kProgramPath); }

  // Calls `frame` after every frame of the run, with the frame's virtual time.
  static void OnEachFrame(MemoryBackend& backend, std::function<void(std::uint32_t now_ms)> frame) {
    // The backend is captured by its address, which outlives this call.
    MemoryBackend* clock = &backend;
    Settings.on_frame = [clock, frame](const SurfaceView&) { frame(clock->NowMs()); };
  }
  // Records the virtual time of every frame.
  static void RecordFrameTimes(MemoryBackend& backend, std::vector<std::uint32_t>& times) {
    OnEachFrame(backend, [&times](std::uint32_t now_ms) { times.push_back(now_ms); });
  }
};

inline bool AllPixels(const SurfaceView& view, const Rect& rect,
                      const std::function<bool(std::uint32_t)>& predicate) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      if (!predicate(ReadPixel(view, x, y))) return false;
    }
  }
  return true;
}

inline Rect Whole(const SurfaceView& view) {
  return Rect{0, 0, view.width, view.height};
}

// The pixels of `rect`, row by row, for comparing one moment with another.
inline std::vector<std::uint32_t> Snapshot(const SurfaceView& view, const Rect& rect) {
  std::vector<std::uint32_t> out;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) out.push_back(ReadPixel(view, x, y));
  }
  return out;
}

inline std::vector<WindowHandle> Sorted(std::vector<WindowHandle> handles) {
  std::sort(handles.begin(), handles.end());
  return handles;
}

// The help windows the record holds, in creation order.
inline std::vector<WindowHandle> HelpWindows(const MemoryBackend& backend) {
  std::vector<WindowHandle> out;
  for (const auto& w : backend.Windows()) {
    if (w.spec.caption == " Verbomancie : a") out.push_back(w.handle);
  }
  return out;
}

}  // namespace abc::shell::test

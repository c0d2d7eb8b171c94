#include "bench/floor_table.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/pixel_format.h"

namespace abc::bench {

namespace {

// A frame clears and sends only what changed: at most half of the floor.
constexpr double kFloorGoal = 0.5;
constexpr double kNsPerSecond = 1e9;
constexpr std::size_t kLineBytes = 160;

constexpr std::string_view kFramePrefix = "BM_Frame/";
constexpr std::string_view kFloorPrefix = "BM_Floor/";

// CPU time, not wall-clock time: on a machine shared with other work the
// wall clock also counts the moments this process waited for a core.
double CpuNsPerIteration(const benchmark::BenchmarkReporter::Run& run) {
  return run.GetAdjustedCPUTime() * kNsPerSecond / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

}  // namespace

void FloorTable::Add(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
  using Run = benchmark::BenchmarkReporter::Run;
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // With --benchmark_repetitions the median of the repetitions stands for
    // the benchmark; a single run stands for itself.
    const std::string name = run.run_name.str();
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
      median_ns_[name] = CpuNsPerIteration(run);
    } else if (run.run_type == Run::RT_Iteration) {
      single_ns_[name] = CpuNsPerIteration(run);
    }
  }
}

double FloorTable::TimeNs(const std::string& name) const {
  if (const auto median = median_ns_.find(name); median != median_ns_.end()) {
    return median->second;
  }
  const auto single = single_ns_.find(name);
  return single == single_ns_.end() ? 0 : single->second;
}

void FloorTable::Print(std::ostream& out) const {
  bool header_printed = false;
  for (const PixelFormat* format : kAllPixelFormats) {
    const std::string name(format->name);
    const double frame = TimeNs(std::string(kFramePrefix) + name);
    const double floor = TimeNs(std::string(kFloorPrefix) + name);
    if (frame <= 0 || floor <= 0) continue;
    if (!header_printed) {
      std::array<char, kLineBytes> header{};
      std::snprintf(header.data(), header.size(),
                    "%-10s %14s %14s %8s  goal: frame within %.1fx its floor", "format",
                    "frame_cpu_ns", "floor_cpu_ns", "ratio", kFloorGoal);
      out << '\n' << header.data() << '\n';
      header_printed = true;
    }
    const double ratio = frame / floor;
    std::array<char, kLineBytes> row{};
    std::snprintf(row.data(), row.size(), "%-10s %14.0f %14.0f %8.2f  %s", name.c_str(), frame,
                  floor, ratio, ratio <= kFloorGoal ? "ok" : "OVER");
    out << row.data() << '\n';
  }
}

bool TableCollectingReporter::ReportContext(const Context& context) {
  return display_.ReportContext(context);
}

void TableCollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  display_.ReportRuns(runs);
  table_.Add(runs);
}

void TableCollectingReporter::Finalize() {
  display_.Finalize();
}

std::size_t RunBenchmarksWithFloorTable() {
  // The library's display reporter for the flags given (format, colour,
  // tabular counters). The library keeps it; it is not ours to delete.
  benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
  FloorTable table;
  TableCollectingReporter reporter(*display, table);
  const std::size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
  // JSON and CSV are read by programs: nothing is added to them.
  if (dynamic_cast<benchmark::ConsoleReporter*>(display) != nullptr) {
    table.Print(display->GetOutputStream());
  }
  return matched;
}

}  // namespace abc::bench

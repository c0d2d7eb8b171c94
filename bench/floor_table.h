#pragma once

// The table abc-bench prints after its runs in the console format: each
// pixel format's frame cost (BM_Frame/<format>) as a multiple of its memory
// floor (BM_Floor/<format>). It is added beside the library's own reporters,
// so --benchmark_format, --benchmark_out and --benchmark_filter work as the
// library documents them.
#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace abc::bench {

// Each benchmark's CPU time per iteration in ns, from the runs it is given.
class FloorTable {
 public:
  void Add(const std::vector<benchmark::BenchmarkReporter::Run>& runs);
  // One row a pixel format whose frame and floor both ran; nothing at all
  // when none did (for instance with a filter that leaves them out).
  void Print(std::ostream& out) const;

 private:
  double TimeNs(const std::string& name) const;

  std::map<std::string, double> single_ns_;
  std::map<std::string, double> median_ns_;
};

// Hands every report on, unchanged, to the display reporter it wraps, and
// gives the runs to the table as well.
class TableCollectingReporter : public benchmark::BenchmarkReporter {
 public:
  TableCollectingReporter(benchmark::BenchmarkReporter& display, FloorTable& table)
      : display_(display), table_(table) {}

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  benchmark::BenchmarkReporter& display_;
  FloorTable& table_;
};

// Runs the benchmarks the library's flags choose, reported by the library's
// own display reporter (and file reporter, with --benchmark_out); in the
// console format the table follows on the same stream. Returns the number of
// benchmarks that matched.
std::size_t RunBenchmarksWithFloorTable();

}  // namespace abc::bench

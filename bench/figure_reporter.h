// The benchmark programs' figures: the best rate of each benchmark over its repetitions, and a
// ratio of two of them printed as "name value".
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace pellamar::bench {

// Keeps the best rate (bytes or items per second) of every benchmark while the console reporter
// shows the runs. The machine may be shared: load from elsewhere only ever slows a repetition
// down, so the best one is the nearest to the undisturbed figure.
class FigureReporter final : public benchmark::ConsoleReporter {
 public:
  FigureReporter();
  void ReportRuns(const std::vector<Run>& runs) override;
  std::map<std::string, double> best;
};

// Prints "name <best rate of measured / best rate of baseline>" on standard output; false (with
// a note on standard error) when either has no figure.
bool PrintRatio(const char* name, const FigureReporter& reporter, const std::string& measured,
                const std::string& baseline);

// Runs the registered benchmarks with interleaved repetitions, so that load from elsewhere on the
// machine hits both sides of a ratio alike; the runs go to standard error.
void RunInterleaved(int argc, char** argv, FigureReporter& reporter);

}  // namespace pellamar::bench

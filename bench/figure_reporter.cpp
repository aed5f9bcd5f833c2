/*
 * Reduces the runs of the benchmark library to one best rate per benchmark and prints the quotient
 * of two such rates. RunInterleaved hands the reporter to the library, which calls ReportRuns;
 * that fills the map PrintRatio reads, so the ratio has to be asked for after the run.
 */
#include "bench/figure_reporter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace pellamar::bench {

FigureReporter::FigureReporter() : ConsoleReporter(OO_Tabular) {}

void FigureReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Repetitions also yield aggregate rows such as mean and median, which must not compete with
    // the measured ones.
    if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
    for (const char* counter : {"bytes_per_second", "items_per_second"}) {
      const auto rate = run.counters.find(counter);
      if (rate == run.counters.end()) continue;
      // A new entry starts at 0, so the first positive rate replaces it.
      double& top = best[run.run_name.function_name];
      top = std::max(top, rate->second.value);
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

bool PrintRatio(const char* name, const FigureReporter& reporter, const std::string& measured,
                const std::string& baseline) {
  const auto a = reporter.best.find(measured);
  const auto b = reporter.best.find(baseline);
  if (a == reporter.best.end() || b == reporter.best.end() || b->second <= 0) {
    std::cerr << name << ": no figure (a run failed)\n";
    return false;
  }
  // Rates of 950 and 1000 print 0.950: below 1 the measured side is slower.
  std::printf("%s %.3f\n", name, a->second / b->second);
  return true;
}

void RunInterleaved(int argc, char** argv, FigureReporter& reporter) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  // Placed last, so it overrides an earlier setting of the same flag.
  args.push_back(interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

}  // namespace pellamar::bench

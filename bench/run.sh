#!/usr/bin/env bash
# Builds the benchmarks in release mode and prints one line per figure: "name value".
#   send_file_ratio          SendFile throughput / bare chunk loop throughput (goal >= 0.95)
#   flash_scan_ratio         ReadFlashImageType throughput / bare block read (goal >= 0.8)
#   search_100_ratio         bare loop of a search's library calls over 100 simulated scanners,
#                            time / SearchThread's time for that search (goal >= 0.9)
#   gui_start_ratio          process start to first paint: empty dialog of a minimal Qt program /
#                            Pellamar's main dialog, both offscreen (goal >= 0.7)
#   transfer_rss_growth_mib  peak memory sending 1 GiB minus sending 1 MiB (goal <= 5)
# Each ratio compares the best of interleaved repetitions, so load from elsewhere on the machine
# disturbs it little. The build goes to $PELLAMAR_BENCH_BUILD_DIR (default build-bench), the data
# files (about 1.8 GB at most, removed afterwards) to $TMPDIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PELLAMAR_BENCH_BUILD_DIR:-$root/build-bench}"

mkdir -p "$build"
log="$build/bench-build.log"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLAMAR_BUILD_BENCH=ON \
         -DPELLAMAR_BUILD_TESTS=OFF -DPELLAMAR_BUILD_UI=ON &&
       cmake --build "$build" -j"$(nproc)" --target pellamar_bench pellamar_search_bench \
         pellamar_transfer_rss pellamar_gui_start; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

# The individual runs are kept beside the build for a closer look.
"$build/bench/pellamar_bench" 2>"$build/bench/last-run.txt"
"$build/bench/pellamar_search_bench" 2>"$build/bench/last-search-run.txt"
"$build/bench/pellamar_gui_start" "$build/bench/pellamar_empty_dialog" "$build/pellamar" \
  "$build/sim/libqel_scan_sim.so" 2>"$build/bench/last-gui-start-run.txt"
small="$("$build/bench/pellamar_transfer_rss" 1)"
large="$("$build/bench/pellamar_transfer_rss" 1024)"
awk -v small="$small" -v large="$large" \
  'BEGIN { printf "transfer_rss_growth_mib %.1f\n", (large - small) / 1024 }'

#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (build-fuzz, without the Qt program) and runs them.
#
#   scripts/fuzz.sh                    # every target, 60 seconds each
#   scripts/fuzz.sh command_line 600   # one target for ten minutes
#   scripts/fuzz.sh all 600            # every target for ten minutes
#   scripts/fuzz.sh list               # the targets
#
# Each target starts from its seed corpus (tests/fuzz/corpus/<target>/) and keeps what it learns in
# build-fuzz/corpus/<target>/. A failed check or a sanitizer report stops the target and leaves
# the input in build-fuzz/findings/<target>/; add it to the seed corpus once fixed, so that the
# ordinary test run replays it. Ends with one line per target: executions, corpus size, findings.
# Environment:
#   JOBS=N        targets fuzzed at the same time (default 1); the build uses the processors
#   FUZZ_ARGS     further libFuzzer options, e.g. "-max_len=65536"
# Exit code: 0 when no target found anything.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-fuzz"

target=${1:-all}
seconds=${2:-60}
fuzz_dir=tests/fuzz
all_targets=$(find "$fuzz_dir" -maxdepth 1 -name '*_fuzz.cpp' -printf '%f\n' | sed 's|_fuzz\.cpp$||' | sort)
if [ "$target" = list ]; then
  echo "$all_targets"
  exit 0
fi
if [ "$target" = all ]; then
  targets=$all_targets
elif [ -f "$fuzz_dir/${target}_fuzz.cpp" ]; then
  targets=$target
else
  echo "unknown target '$target'; scripts/fuzz.sh list names them" >&2
  exit 2
fi

scripts/install-deps.sh clang libclang-rt-dev
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 -DPELLAMAR_SANITIZE=address,undefined \
  -DPELLAMAR_FUZZ=ON -DPELLAMAR_BUILD_UI=OFF -DPELLAMAR_BUILD_TESTS=OFF >/dev/null
# shellcheck disable=SC2046
cmake --build "$build" -j"$(nproc)" --target $(for t in $targets; do echo "fuzz_$t"; done)

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# What a target leaves when it found something (libFuzzer also keeps slow inputs, which are none).
found_in() {
  find "$1" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \)
}

run_one() {
  local t=$1
  local corpus=$build/corpus/$t findings=$build/findings/$t log=$build/logs/$t.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/"
                 -timeout=60 -rss_limit_mb=2048)
  [ -f "$fuzz_dir/dict/$t.dict" ] && options+=(-dict="$fuzz_dir/dict/$t.dict")
  [ -f "$fuzz_dir/options/$t" ] && read -r -a extra <"$fuzz_dir/options/$t" && options+=("${extra[@]}")
  # shellcheck disable=SC2086
  "$build/tests/fuzz/fuzz_$t" "${options[@]}" ${FUZZ_ARGS:-} "$corpus" "$fuzz_dir/corpus/$t" \
    >"$log" 2>&1 || true
  local runs size found
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  size=$(find "$corpus" -type f | wc -l)
  found=$(found_in "$findings" | wc -l)
  printf '%-22s executions %-10s corpus %-6s findings %s\n' "$t" "${runs:-?}" "$size" "$found" \
    | tee "$build/logs/$t.summary"
}

jobs=${JOBS:-1}
for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait

failed=0
for t in $targets; do
  if [ -n "$(found_in "$build/findings/$t")" ]; then
    echo "== $t found something: $build/findings/$t (log $build/logs/$t.log)" >&2
    failed=1
  fi
done
exit $failed

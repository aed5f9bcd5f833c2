#!/usr/bin/env bash
# Long explorations of the property tests: generated sequences of user actions on the main dialog
# and the wizard, and generated automatic-mode command lines, each on a generated fleet of
# simulated scanners in virtual time.
#
#   scripts/explore.sh              # 1000 cases of every property, a fresh seed
#   scripts/explore.sh 10000        # 10000 cases of every property
#   scripts/explore.sh 10000 42     # the same with seed 42 (a failure's seed replays it)
#
# Builds the debug tree (build/) first. A failure prints the shrunk sequence as readable steps and
# the seed and count that replay it; the script then ends with 1. Ends with one line per property
# test: cases, seed, seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-1000}
seed=${2:-fresh}
case "$count" in ''|*[!0-9]*) echo "COUNT must be a number: $count" >&2; exit 2 ;; esac
case "$seed" in fresh) ;; ''|*[!0-9]*) echo "SEED must be a number: $seed" >&2; exit 2 ;; esac

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$(nproc)"

status=0
summary=()
for test in build/tests/app_*_property_test; do
  [ -x "$test" ] || continue
  start=$(date +%s)
  if QT_QPA_PLATFORM=offscreen PELLAMAR_PROPERTY_COUNT="$count" PELLAMAR_PROPERTY_SEED="$seed" \
      "$test" --gtest_filter='*Property*' --gtest_brief=1; then
    result=passed
  else
    result=FAILED
    status=1
  fi
  summary+=("$(basename "$test"): $result, $count cases, seed $seed, $(( $(date +%s) - start )) s")
done
if [ ${#summary[@]} -eq 0 ]; then
  echo "no property tests found in build/tests" >&2
  exit 2
fi
printf '%s\n' "${summary[@]}"
exit "$status"

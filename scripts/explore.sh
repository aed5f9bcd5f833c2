#!/usr/bin/env bash
# Long explorations of the property tests: generated sequences of user actions on the main dialog
# and the wizard, and generated automatic-mode command lines, each on a generated fleet of
# simulated scanners in virtual time.
#
#   scripts/explore.sh              # 1000 cases of every property, a fresh seed
#   scripts/explore.sh 10000        # 10000 cases of every property
#   scripts/explore.sh 10000 42     # the same with seed 42 (a failure's seed replays it)
#
# Builds the debug tree (build/) first, then runs the property tests side by side, one per core,
# each into its own log under build/explore/. A failure prints the shrunk sequence as readable steps
# and the seed and count that replay it; the script then ends with 1. Ends with one line per
# property test: cases, seed, seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-1000}
seed=${2:-fresh}
case "$count" in ''|*[!0-9]*) echo "COUNT must be a number: $count" >&2; exit 2 ;; esac
case "$seed" in fresh) ;; ''|*[!0-9]*) echo "SEED must be a number: $seed" >&2; exit 2 ;; esac

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$(nproc)"

# The property tests run side by side, one per core; each writes its own log, shown at the end.
logs=build/explore
rm -rf "$logs"
mkdir -p "$logs"
lanes=$(nproc)
tests=()
for test in build/tests/app_*_property_test; do
  [ -x "$test" ] || continue
  tests+=("$test")
  while [ "$(jobs -rp | wc -l)" -ge "$lanes" ]; do wait -n || true; done
  name=$(basename "$test")
  (
    start=$(date +%s)
    if QT_QPA_PLATFORM=offscreen PELLAMAR_PROPERTY_COUNT="$count" PELLAMAR_PROPERTY_SEED="$seed" \
        "$test" --gtest_filter='*Property*' --gtest_brief=1 >"$logs/$name.log" 2>&1; then
      result=passed
    else
      result=FAILED
    fi
    echo "$name: $result, $count cases, seed $seed, $(( $(date +%s) - start )) s" >"$logs/$name.summary"
  ) &
done
wait
if [ ${#tests[@]} -eq 0 ]; then
  echo "no property tests found in build/tests" >&2
  exit 2
fi

status=0
for test in "${tests[@]}"; do
  name=$(basename "$test")
  echo "==== $name"
  if grep -q ': passed,' "$logs/$name.summary"; then
    grep -v -e '^This plugin does not support' "$logs/$name.log"
  else
    cat "$logs/$name.log"
    status=1
  fi
done
echo
cat "$logs"/*.summary
exit "$status"

#!/usr/bin/env bash
# The whole kill sweep: every library call of a package update, a part files job, a flash image
# with the identity restore and a model settings job is the point where the program dies
# (SIGKILL); each time the next runs must bring the scanner back. The plain suite samples about
# a dozen points a job; this runs them all, then the pulled-cable cases, and prints the figures.
#
#   scripts/kill-sweep.sh            # builds the debug tree (build/) first
#
# PELLAMAR_SWEEP_ALL=1 goes on after a failing point, to list them all.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$(nproc)" --target download_interrupted_job_sweep_test

start=$(date +%s)
PELLAMAR_SWEEP_STRIDE=1 build/tests/download_interrupted_job_sweep_test --gtest_brief=1
echo "kill sweep: $(( $(date +%s) - start )) s"

#!/usr/bin/env bash
# Installs the dependencies, builds Pellamar and the scanner simulator and runs the program
# against the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPELLAMAR_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target pellamar qel_scan_sim
export QEL_SCAN_LIBRARY="$PWD/build-release/sim/libqel_scan_sim.so"
exec build-release/pellamar "$@"

#!/usr/bin/env bash
# Installs the dependencies, builds Pellamar and the scanner simulator (release build), prepares a
# demo fleet and a sample package in the build's demo/ folder and runs Pellamar on them from the
# package folder, so that the program finds the package beside it. Arguments are passed on to the
# program (part files by absolute path, as the program runs in the package folder); without a
# display and without arguments the automatic mode (-a) runs, which updates the scanner on older
# firmware and prints every step. Ends with the program's exit code.
# The build goes to $PELLAMAR_DEMO_BUILD_DIR (default build-release).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PELLAMAR_DEMO_BUILD_DIR:-$root/build-release}"
demo="$build/demo"

"$root/scripts/install-deps.sh"
mkdir -p "$demo"
log="$build/demo-build.log"
echo "Building Pellamar and the simulator in ${build#"$root"/} ..."
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLAMAR_BUILD_TESTS=OFF &&
       cmake --build "$build" -j"$(nproc)" --target pellamar qel_scan_sim; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

# The demo's own fleet and state: the user's own simulator state is never touched.
export QEL_SCAN_SIM_CONFIG="$demo/fleet.json"
export QEL_SCAN_SIM_STATE="$demo/state.json"
export QEL_SCAN_LIBRARY="$build/sim/libqel_scan_sim.so"
qel_sim="$build/sim/qel-sim"
# Qt wants a private runtime folder; a session without one gets the demo's own.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$demo/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi

# A network scanner on build 12000, older than the sample package's 12500, found first; a USB
# scanner already on 12500 beside it, which answers the network page (without an address) so that
# the program shows its build. Short boot and installation times keep the run brief.
cat >"$QEL_SCAN_SIM_CONFIG" <<'JSON'
{
  "timeScale": 1,
  "scanners": [
    { "name": "print-room", "connection": 4, "serialNumber": "ZQ6200000103",
      "mac": "00-1B-2C-00-01-03", "productId": "00-SUF-B02", "boardLetter": "F", "variant": 2,
      "network": { "ip": "192.168.10.41", "hostName": "scan-office-2" }, "reinitialises": false,
      "bootSeconds": 2, "installSecondsPerPart": 2,
      "firmware": { "build": 12000 },
      "parts": [ { "name": "main.qel", "build": 12000, "text": "Main controller 12000" },
                 { "name": "scan.qel", "build": 12000, "text": "Scan engine 12000" } ] },
    { "name": "front-desk", "serialNumber": "ZQ4100000017", "mac": "00-1B-2C-00-00-11",
      "network": { "ip": "", "hostName": "" }, "productId": "00-SUD-A05", "bootSeconds": 2,
      "firmware": { "build": 12500 } }
  ]
}
JSON
"$qel_sim" reset >/dev/null
rm -rf "$demo/package"
"$qel_sim" package "$demo/package" >/dev/null

fleet() { "$qel_sim" show | grep -E '^[^ ]|^  build' | grep -vE '^(config|state):'; }
shown="${demo#"$root"/}"  # inside the repository: relative to its top folder
echo "Demo fleet ($shown/fleet.json):"
fleet
echo "Sample package: $shown/package (build 12500)"

arguments=("$@")
if [ ${#arguments[@]} -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  arguments=(-a)
fi
echo "Running: pellamar ${arguments[*]}"
echo
cd "$demo/package"
status=0
"$build/pellamar" "${arguments[@]}" || status=$?
echo
echo "Pellamar ended with exit code $status. The fleet now:"
fleet
exit "$status"

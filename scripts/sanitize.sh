#!/usr/bin/env bash
# Builds Pellamar with a sanitizer and runs the test suite under it.
#
#   scripts/sanitize.sh thread  [ctest options...]   # ThreadSanitizer, Qt program and UI tests too
#   scripts/sanitize.sh address [ctest options...]   # AddressSanitizer (with leak checks) and
#                                                    # UndefinedBehaviorSanitizer, without the UI
#                                                    # unless UI=ON (as CI runs it)
#
# The build goes to build-<kind> beside the sources (a debug build). After the whole suite the
# threaded tests run again REPEAT times (default 5; REPEAT=0 skips that pass), since a race
# shows only in some runs. Extra arguments go to both ctest runs, e.g. -R Worker. Environment:
#   UI=ON|OFF      builds and runs the UI tests (default: ON for thread, OFF for address)
#   JOBS=N         parallel build and test jobs (default: the number of processors)
# Any sanitizer report makes its test fail; the exit code is ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

kind=${1:-}
case "$kind" in
  thread) sanitize=thread; ui=${UI:-ON} ;;
  address) sanitize=address,undefined; ui=${UI:-OFF} ;;
  *)
    echo "usage: $0 thread|address [ctest options...]" >&2
    exit 2
    ;;
esac
shift
jobs=${JOBS:-$(nproc)}
repeat=${REPEAT:-5}
build="build-$kind"

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPELLAMAR_SANITIZE="$sanitize" \
  -DPELLAMAR_BUILD_UI="$ui" -DPELLAMAR_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs"

export QT_QPA_PLATFORM=offscreen
# The property tests run half their cases here, with the same seeds: they are the slowest tests
# under the sanitizers, and the plain run has checked every case already.
export PELLAMAR_PROPERTY_PERCENT="${PELLAMAR_PROPERTY_PERCENT:-50}"
runner=()
if [ "$kind" = thread ]; then
  # Qt and GLib are not instrumented; the file names only those libraries (see its comments).
  export TSAN_OPTIONS="suppressions=$root/tests/ui/tsan_qt.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
  # ThreadSanitizer of GCC 12 cannot map its shadow memory with more than 28 bits of mmap
  # randomisation; the tests then run without address randomisation.
  if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ]; then
    runner=(setarch "$(uname -m)" -R)
  fi
  threaded='Worker|Search|OpenLibrary|Reboot|Transfer|DownloadJob|DownloadFault|AutoResetEvent|VirtualClock|MessageLoop|AutomaticRunTest|AutomaticWindow|QtMessageTarget|QtPrompts'
else
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:${ASAN_OPTIONS:-}"
  # Memory that system libraries under Qt keep until exit; the file names only those libraries.
  export LSAN_OPTIONS="suppressions=$root/tests/ui/lsan_qt.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
  threaded='Worker|Search|OpenLibrary|Reboot|Transfer|DownloadJob|DownloadFault|AutoResetEvent|VirtualClock|MessageLoop|AutomaticRunTest'
fi

cd "$build"
"${runner[@]}" ctest --output-on-failure -j"$jobs" "$@"
if [ "$repeat" -gt 0 ]; then
  echo "== threaded tests, $repeat runs each"
  "${runner[@]}" ctest --output-on-failure -j"$jobs" --repeat until-fail:"$repeat" -R "$threaded" "$@"
fi

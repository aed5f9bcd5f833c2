#!/usr/bin/env bash
# The Debian packages built with CPack from the build: their names, versions and dependencies
# (the program: Qt runtime packages only), and their unpacked contents.
#   debian_package_test.sh <build folder> <version>
set -euo pipefail
source "$(dirname "$0")/installed_tree.sh"
build=$1
PELLAMAR_VERSION=$2
need_tools cpack dpkg-deb desktop-file-validate appstreamcli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gzip and no stripping keep the test quick; scripts/package.sh builds the real thing.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip -D CPACK_STRIP_FILES=OFF >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"

arch=$(dpkg --print-architecture)
program=$work/out/pellamar_${PELLAMAR_VERSION}_$arch.deb
simulator=$work/out/pellamar-simulator_${PELLAMAR_VERSION}_$arch.deb
[ "$(ls "$work/out"/*.deb | wc -l)" = 2 ] || fail "cpack made: $(ls "$work/out")"
[ -f "$program" ] && [ -f "$simulator" ] || fail "cpack made: $(ls "$work/out")"

[ "$(dpkg-deb -f "$program" Package)" = pellamar ] || fail "the program package's name"
[ "$(dpkg-deb -f "$program" Version)" = "$PELLAMAR_VERSION" ] || fail "the program package's version"
depends=$(dpkg-deb -f "$program" Depends)
[ -n "$depends" ] || fail "the program package depends on nothing"
for dependency in $(echo "$depends" | tr ',' '\n' | sed -E 's/^ *([^ ]+).*/\1/'); do
  case "$dependency" in
    libqt6*|qt6-*) ;;
    *) fail "the program package depends on $dependency, not a Qt runtime package: $depends" ;;
  esac
done
echo "$depends" | grep -q libqt6widgets6 || fail "the program package lacks Qt Widgets: $depends"
[ -z "$(dpkg-deb -f "$simulator" Depends)" ] || fail "the simulator package has dependencies"

dpkg-deb -x "$program" "$work/program"
expect_files "$work/program" "$(program_files)"
check_program_files "$work/program"
dpkg-deb -x "$simulator" "$work/simulator"
expect_files "$work/simulator" "$(simulator_files)"

# Both unpacked into one tree, as when both are installed: the program runs with the simulator.
dpkg-deb -x "$program" "$work/both"
dpkg-deb -x "$simulator" "$work/both"
check_program_runs "$work/both" "$work"
echo "Debian packages: ok"

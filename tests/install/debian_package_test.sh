#!/usr/bin/env bash
# The Debian packages built with CPack from the build: their names, versions and dependencies
# (computed from the binaries, and the Qt platform plugins), and their unpacked contents.
#   debian_package_test.sh <build folder> <version>
set -euo pipefail
source "$(dirname "$0")/installed_tree.sh"
build=$1
PELLAMAR_VERSION=$2
need_tools cpack dpkg-deb desktop-file-validate appstreamcli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# No stripping keeps the test quick; scripts/package.sh builds the real thing.
build_packages "$build" "$work/out" OFF
program=$PROGRAM_DEB
simulator=$SIMULATOR_DEB

[ "$(dpkg-deb -f "$program" Package)" = pellamar ] || fail "the program package's name"
[ "$(dpkg-deb -f "$program" Version)" = "$PELLAMAR_VERSION" ] || fail "the program package's version"
# The names of the packages a package depends on, one a line.
depends_on() {
  dpkg-deb -f "$1" Depends | tr ',|' '\n\n' | sed -E 's/^ *([^ ]+).*/\1/' | LC_ALL=C sort -u
}
# package, dependency, yes when it must be named and no when it must not.
while read -r package dependency wanted; do
  deb=$program
  [ "$package" = simulator ] && deb=$simulator
  named=no
  grep -qx -- "$dependency" <<<"$(depends_on "$deb")" && named=yes
  [ "$named" = "$wanted" ] ||
    fail "the $package package names $dependency: $named, not $wanted: $(dpkg-deb -f "$deb" Depends)"
done <<'CASES'
program libc6 yes
program libstdc++6 yes
program libqt6core6 yes
program libqt6widgets6 yes
program qt6-qpa-plugins yes
program pellamar-simulator no
simulator libc6 yes
simulator libstdc++6 yes
simulator libqt6core6 no
simulator pellamar no
CASES
for deb in "$program" "$simulator"; do
  [ "$(dpkg-deb -f "$deb" Source)" = pellamar ] || fail "$deb does not name its source pellamar"
done

dpkg-deb -x "$program" "$work/program"
expect_files "$work/program" "$(program_files)"
check_program_files "$work/program"
dpkg-deb -x "$simulator" "$work/simulator"
expect_files "$work/simulator" "$(simulator_files)"
check_simulator_files "$work/simulator"

# Both unpacked into one tree, as when both are installed: the program runs with the simulator.
dpkg-deb -x "$program" "$work/both"
dpkg-deb -x "$simulator" "$work/both"
check_program_runs "$work/both" "$work"
echo "Debian packages: ok"

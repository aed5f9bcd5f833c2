#!/usr/bin/env bash
# cmake --install of the build into a temporary folder: the whole tree, then each component
# alone; the installed program runs and its desktop entry and metainfo pass their validators.
#   install_test.sh <build folder> <version>
set -euo pipefail
source "$(dirname "$0")/installed_tree.sh"
build=$1
PELLAMAR_VERSION=$2
need_tools desktop-file-validate appstreamcli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/all/usr" >/dev/null
expect_files "$work/all" "$( (program_files; simulator_files) | LC_ALL=C sort)"
check_program_files "$work/all"
check_simulator_files "$work/all"
check_program_runs "$work/all" "$work"

cmake --install "$build" --prefix "$work/program/usr" --component program >/dev/null
expect_files "$work/program" "$(program_files)"
cmake --install "$build" --prefix "$work/simulator/usr" --component simulator >/dev/null
expect_files "$work/simulator" "$(simulator_files)"
echo "installed tree: ok"

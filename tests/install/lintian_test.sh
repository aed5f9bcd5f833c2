#!/usr/bin/env bash
# The stripped Debian packages of the build pass scripts/check-packages.sh: lintian finds no
# error, warning or hardening tag, and hardening-check passes for every binary.
#   lintian_test.sh <build folder> <version> <hardening: full, no-fortify or none>
set -euo pipefail
source "$(dirname "$0")/installed_tree.sh"
build=$1
PELLAMAR_VERSION=$2
hardening=$3
if [ "$hardening" = none ]; then
  echo "skipped: sanitizer and fuzz builds have their own flags, not the packages' hardening"
  exit 77
fi
need_tools cpack dpkg-deb lintian hardening-check

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build_packages "$build" "$work/out" ON
options=()
# Fortified calls need optimisation, which a debug build has not.
[ "$hardening" = no-fortify ] && options+=(--no-fortify)
"$SOURCE_DIR/scripts/check-packages.sh" "${options[@]}" "$PROGRAM_DEB" "$SIMULATOR_DEB" ||
  fail "the packages do not pass scripts/check-packages.sh"
echo "lintian and hardening-check: ok"

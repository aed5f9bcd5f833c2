#!/usr/bin/env bash
# Builds the Debian packages with CPack: a release build installed under /usr, in build-package/
# (PELLAMAR_PACKAGE_BUILD_DIR names another folder), where the packages land:
#   pellamar_<version>_<arch>.deb            the program
#   pellamar-simulator_<version>_<arch>.deb  the scanner simulator and qel-sim
# Their Depends come from their binaries (dpkg-shlibdeps); scripts/check-packages.sh then checks
# them with lintian and hardening-check and fails on any error or warning.
# Install them with: sudo apt install ./build-package/pellamar_*.deb
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELLAMAR_PACKAGE_BUILD_DIR:-$root/build-package}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLAMAR_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
for package in "$build"/*.deb; do
  echo "$package"
  dpkg-deb -f "$package" Package Version Depends | sed 's/^/  /'
done
"$root/scripts/check-packages.sh" "$build"/*.deb

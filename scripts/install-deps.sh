#!/usr/bin/env bash
# Installs Pellamar's build and test dependencies from Debian's packages, and the extra packages
# named as arguments (scripts/fuzz.sh asks for clang and its fuzzer runtime). Idempotent: when
# every package is present it only checks and returns.
set -euo pipefail

packages=(
  cmake g++ make pkg-config        # build
  qt6-base-dev libgl-dev           # the Qt 6 Widgets user interface
  libgtest-dev libgmock-dev        # tests
  librapidcheck-dev                # property tests of user action sequences and automatic runs
  libbenchmark-dev                 # benchmarks
  nlohmann-json3-dev               # the simulator's config and state files, --list --json
  desktop-file-utils appstream     # the install test validates the desktop entry and metainfo
  dpkg-dev                         # dpkg-shlibdeps: the Debian packages' Depends
  lintian devscripts               # the package test: lintian, and hardening-check of the binaries
  python3                          # the test that docs/architecture.dot matches the build
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

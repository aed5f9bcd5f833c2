# Checks shared by the install and package tests; sourced by them, needs bash.
# Each check fails the test with a message naming what is wrong.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Exit 77 (ctest: skipped) when a tool the test needs is not installed.
need_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

APP_ID=com.zelmar.Pellamar
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ICON_SIZES="16 24 32 48 64 128 256"

# The files below root/usr, sorted, one a line; the library folder written as LIBDIR.
installed_files() {
  (cd "$1/usr" && find . -type f -o -type l | sed 's|^\./||' |
     sed -E 's#^lib(/[^/]+)?/pellamar/#LIBDIR/pellamar/#' | LC_ALL=C sort)
}

program_files() {
  {
    echo "bin/pellamar"
    echo "share/applications/$APP_ID.desktop"
    printf 'share/doc/pellamar/%s\n' README.md changelog.gz copyright
    for size in $ICON_SIZES; do echo "share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"; done
    echo "share/icons/hicolor/scalable/apps/$APP_ID.svg"
    echo "share/man/man1/pellamar.1.gz"
    echo "share/metainfo/$APP_ID.metainfo.xml"
  } | LC_ALL=C sort
}

simulator_files() {
  printf '%s\n' bin/qel-sim LIBDIR/pellamar/libqel_scan_sim.so share/man/man1/qel-sim.1.gz \
    share/doc/pellamar-simulator/{README.md,changelog.gz,copyright} | LC_ALL=C sort
}

# root holds exactly the expected files.
expect_files() {
  local root=$1 expected=$2
  local actual
  actual=$(installed_files "$root")
  [ "$actual" = "$expected" ] ||
    fail "files below $root/usr differ from the expected ones:
$(diff <(echo "$expected") <(echo "$actual") || true)"
}

# Both Debian packages built with CPack from the build into folder out, stripped (ON) or not
# (OFF); their files in PROGRAM_DEB and SIMULATOR_DEB. gzip is quicker than the default xz.
build_packages() {
  local build=$1 out=$2 strip=$3
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip -D CPACK_STRIP_FILES="$strip" >"$out.log" 2>&1 ||
    fail "cpack failed: $(cat "$out.log")"
  local arch
  arch=$(dpkg --print-architecture)
  PROGRAM_DEB=$out/pellamar_${PELLAMAR_VERSION}_$arch.deb
  SIMULATOR_DEB=$out/pellamar-simulator_${PELLAMAR_VERSION}_$arch.deb
  [ "$(ls "$out"/*.deb | wc -l)" = 2 ] && [ -f "$PROGRAM_DEB" ] && [ -f "$SIMULATOR_DEB" ] ||
    fail "cpack made: $(ls "$out")"
}

# Width and height of a PNG file, "W H".
png_size() {
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ' | sed 's/^ //')
  set -- $bytes
  echo "$(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 )) $(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 ))"
}

# A gzipped man page that mentions text and that groff reads without a warning.
check_man_page() {
  local page=$1 text=$2
  gzip -t "$page" || fail "$page is no gzip file"
  zcat "$page" | grep -qF -- "$text" || fail "$page lacks $text"
  if command -v groff >/dev/null 2>&1; then
    local warnings
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page has roff warnings: $warnings"
  fi
}

# A package's doc folder: the copyright file states the LICENSE's terms, and the changelog's
# newest entry is this version's.
check_doc_files() {
  local doc=$1
  grep -qx 'Copyright: 2026 The Pellamar developers' "$doc/copyright" ||
    fail "$doc/copyright lacks the copyright line"
  local terms
  terms=$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | sed -n '/^ /p' |
            sed -e 's/^ //' -e 's/^\.$//')
  [ "$terms" = "$(sed -n '/^Permission/,$p' "$SOURCE_DIR/LICENSE")" ] ||
    fail "$doc/copyright does not state the terms of LICENSE"
  gzip -t "$doc/changelog.gz" || fail "$doc/changelog.gz is no gzip file"
  local newest
  newest=$(zcat "$doc/changelog.gz" | head -1)
  [[ "$newest" == "pellamar ($PELLAMAR_VERSION) "* ]] ||
    fail "the changelog's newest entry is not $PELLAMAR_VERSION: $newest"
}

# The simulator's man page and doc folder.
check_simulator_files() {
  local usr=$1/usr
  check_man_page "$usr/share/man/man1/qel-sim.1.gz" 'qel\-sim hold'
  check_doc_files "$usr/share/doc/pellamar-simulator"
}

# The program's files: icons of their sizes, a readable man page, a desktop entry and metainfo
# that their validators accept.
check_program_files() {
  local usr=$1/usr
  [ -x "$usr/bin/pellamar" ] || fail "bin/pellamar is not executable"
  for size in $ICON_SIZES; do
    local png=$usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "$png is no PNG"
    [ "$(png_size "$png")" = "$size $size" ] || fail "$png is $(png_size "$png"), not $size x $size"
  done
  grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/$APP_ID.svg" || fail "the SVG icon is no SVG"
  check_man_page "$usr/share/man/man1/pellamar.1.gz" '\-\-list'
  check_doc_files "$usr/share/doc/pellamar"
  # Not even a hint: a hint there means the entry lands in the wrong menu.
  local remarks
  remarks=$(desktop-file-validate "$usr/share/applications/$APP_ID.desktop" 2>&1) ||
    fail "desktop-file-validate refuses the desktop entry: $remarks"
  [ -z "$remarks" ] || fail "desktop-file-validate remarks on the desktop entry: $remarks"
  appstreamcli validate --no-net --explain "$usr/share/metainfo/$APP_ID.metainfo.xml" ||
    fail "appstreamcli refuses the metainfo"
  grep -q "<image>.*/wizard-welcome.png</image>" "$usr/share/metainfo/$APP_ID.metainfo.xml" &&
    grep -q "<image>.*/main-dialog.png</image>" "$usr/share/metainfo/$APP_ID.metainfo.xml" ||
    fail "the metainfo lacks the wizard and main dialog screenshots"
}

# The installed program runs from its place with the installed simulator: --version names that
# library, and --list finds the simulator's built-in fleet of three scanners.
check_program_runs() {
  local root=$1 work=$2
  local library="" candidate
  for candidate in "$root"/usr/lib/pellamar/libqel_scan_sim.so \
                   "$root"/usr/lib/*/pellamar/libqel_scan_sim.so; do
    if [ -f "$candidate" ]; then library=$candidate; fi
  done
  [ -n "$library" ] || fail "no installed simulator library below $root/usr/lib"
  local version
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QEL_SCAN_SIM_CONFIG QEL_SCAN_LIBRARY="$library" \
              "$root/usr/bin/pellamar" --version)
  [ "$version" = "Pellamar $PELLAMAR_VERSION
Scanner library: $library" ] || fail "pellamar --version says: $version"
  local listed
  listed=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QEL_SCAN_SIM_CONFIG QEL_SCAN_LIBRARY="$library" \
             QEL_SCAN_SIM_STATE="$work/sim-state.json" "$root/usr/bin/pellamar" --list --json) ||
    fail "pellamar --list ended with $?"
  [ "$(echo "$listed" | grep -c '"serialNumber"')" = 3 ] || fail "pellamar --list shows: $listed"
}

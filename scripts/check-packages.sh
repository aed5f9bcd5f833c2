#!/usr/bin/env bash
# Checks Debian packages as the distribution would: lintian (informational tags shown too) finds
# no error, no warning and no hardening tag, and hardening-check passes for every ELF file the
# packages install.
#   scripts/check-packages.sh [--no-fortify] DEB...
# --no-fortify: packages of a build without optimisation, which cannot have fortified calls.
set -euo pipefail

hardening_options=(--nocfprotection)
ignored='^$'
if [ "${1:-}" = --no-fortify ]; then
  hardening_options+=(--nofortify)
  ignored=' hardening-no-fortify-functions( |$)'
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--no-fortify] DEB..." >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

lintian -I --tag-display-limit 0 --fail-on none "$@" >"$work/lintian" 2>"$work/lintian.err" || {
  echo "lintian did not run: $(cat "$work/lintian.err")" >&2
  exit 1
}
cat "$work/lintian"
count() { grep -cE "$1" "$work/lintian" || true; }
echo "lintian: $(count '^E: ') errors, $(count '^W: ') warnings, $(count '^I: ') informational," \
     "$(count '^[A-Z]: [^ ]+: hardening-') hardening tags"
[ "$ignored" = '^$' ] || echo "lintian: hardening-no-fortify-functions ignored (--no-fortify)"
if grep -E '^[EW]: |^[A-Z]: [^ ]+: hardening-' "$work/lintian" | grep -vE "$ignored" >"$work/bad"; then
  echo "FAIL: lintian objects:" >&2
  cat "$work/bad" >&2
  failed=1
fi

# Control flow protection is not asked for: Debian 12's C library start files carry no CET
# notes, so no program linked there can show it.
for deb in "$@"; do
  unpacked=$work/unpacked/$(basename "$deb" .deb)
  mkdir -p "$unpacked"
  dpkg-deb -x "$deb" "$unpacked"
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
    if hardening-check "${hardening_options[@]}" "$file" >"$work/hardening" 2>&1; then
      echo "hardening-check: ${file#"$work/unpacked/"} ok"
    else
      echo "FAIL: hardening-check: $(cat "$work/hardening")" >&2
      failed=1
    fi
  done < <(find "$unpacked" -type f -print0)
done
exit $failed

#!/usr/bin/env bash
# Follows the README in a scratch clone: a partial build as "Building part of
# the tree" shows it (and one made in build/ itself, as an older README did),
# then the Quick start's preview, which must still build and run.
# usage: readme_build_test.sh SOURCE_DIR
set -euo pipefail
src=$1
command -v git >/dev/null && git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || {
  echo "skipped: $src is not a git checkout"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks "$src" "$work/clone"
# The tracked files as they are now, committed or not.
git -C "$src" diff HEAD --binary | git -C "$work/clone" apply --allow-empty 2>/dev/null || true
cd "$work/clone"
# The pinned npm packages are those of the checkout (copied, so that the
# compiler cache sees the clone's own paths): the bootstrap finds them in place.
[ -d "$src/node_modules" ] && cp -a "$src/node_modules" node_modules
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ostrel-ccache}" CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true

# The README's own lines, not a copy of them.
part=$(awk '/^### Building part of the tree/ {on = 1} on && /^```sh/ {block = 1; next}
  block && /^```/ {exit} block {print}' README.md)
[ -n "$part" ] || { echo "FAIL the README has no partial-build example"; exit 1; }
quick=$(awk '/^## Quick start/ {on = 1} on && /^scripts\/ostrel preview/ {sub(/ *#.*/, ""); print; exit}' README.md)
[ -n "$quick" ] || { echo "FAIL the README's Quick start has no preview command"; exit 1; }

fails=0
step() { # description, shell text
  if bash -c "$2" > "$work/step.log" 2>&1; then
    echo "ok   $1"
  else
    tail -n 20 "$work/step.log"
    echo "FAIL $1"
    fails=$((fails + 1))
  fi
}
# build/ configured for one module only, as a reader of the older README had it.
step "build/ configured for part of the tree" \
  "cmake -S . -B build -G Ninja -DOSTREL_MODULES='libs/base;third_party' -DOSTREL_BENCH=OFF >/dev/null"
step "the README's partial build" "$part"
step "then the Quick start: $quick" "$quick"
if [ -f tour.html ] && grep -q '<html' tour.html; then echo "ok   which writes the tour's page"; else
  echo "FAIL which writes the tour's page"
  fails=$((fails + 1))
fi
[ "$fails" -eq 0 ]

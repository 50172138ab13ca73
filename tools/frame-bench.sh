#!/bin/sh
# Runs the frame benchmark on a private Xvfb big enough for a 6000 x 4000
# picture, from the project folder so that the palettes are found:
#
#   tools/frame-bench.sh [BUILD_DIR] [embossa-frame-bench options]   (default: build)
#
# Needs Xvfb and a build with embossa-frame-bench.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build_dir=$(cd "$1" && pwd)
  shift
fi
bench=$build_dir/bench/embossa-frame-bench
[ -x "$bench" ] || { echo "frame-bench.sh: no $bench; build it first" >&2; exit 1; }

work=$(mktemp -d /tmp/embossa-frame-bench.XXXXXX)
xvfb=
finish() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true; fi
  xvfb=
  rm -rf "$work"
}
trap finish EXIT INT TERM

: >"$work/display"
Xvfb -displayfd 3 -screen 0 6400x4400x24 -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb=$!
tries=0
until grep -q . "$work/display"; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || { echo "frame-bench.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done

cd "$source_dir"
"$bench" --display ":$(head -n 1 "$work/display")" "$@"

#!/bin/sh
# Times opening a photo, from the program's start to its first picture on
# screen, on a private Xvfb of 1920 x 1200: the viewer, feh, and the least
# GLUT program opening a window of the viewer's size, for a 1600 x 900 and a
# 6000 x 4000 JPEG made by the sample generator.
#
#   tools/open-bench.sh [BUILD_DIR] [RUNS]   (defaults: build, 5)
#
# EMBOSSA=PROGRAM times another viewer build in the viewer's place, to
# compare a change with what came before it.
# Needs Xvfb, a build with the benchmarks, and feh for its column.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build_dir=$(cd "$1" && pwd)
  shift
fi
runs=${1:-5}
bench=$build_dir/bench/embossa-open-bench
[ -x "$bench" ] || { echo "open-bench.sh: no $bench; build it first" >&2; exit 1; }

work=$(mktemp -d /tmp/embossa-open-bench.XXXXXX)
xvfb=
finish() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true; fi
  xvfb=
  rm -rf "$work"
}
trap finish EXIT INT TERM

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb=$!
tries=0
until grep -q . "$work/display"; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || { echo "open-bench.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# The viewer runs from the source folder, where its palettes are.
cd "$source_dir"
for size in 1600x900:1600:900 6000x4000:1500:1000; do
  picture=${size%%:*}
  shown=${size#*:}
  "$build_dir/tools/make_sample" "${picture%x*}" "${picture#*x}" "$work/$picture.jpg"
  echo "$picture JPEG"
  echo " embossa"
  "$bench" --runs "$runs" -- "${EMBOSSA:-$build_dir/embossa}" "$work/$picture.jpg" >"$work/out"
  tail -n 1 "$work/out"
  echo " minimal GLUT window of ${shown%:*} x ${shown#*:}"
  "$bench" --runs "$runs" -- "$build_dir/bench/embossa-minimal-glut" "${shown%:*}" "${shown#*:}" \
    >"$work/out"
  tail -n 1 "$work/out"
  if command -v feh >/dev/null; then
    echo " feh"
    "$bench" --runs "$runs" -- feh --scale-down "$work/$picture.jpg" >"$work/out"
    tail -n 1 "$work/out"
  fi
done

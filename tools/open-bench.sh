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

# shellcheck source=tools/private_display.sh
. "$source_dir/tools/private_display.sh"
start_private_display open-bench 1920x1200x24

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

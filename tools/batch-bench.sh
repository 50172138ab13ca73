#!/bin/sh
# Times embossa-render -o over a folder of photos against the shell loop it
# replaces, one process a photo: wall, user and system seconds of each,
# every run twice. The photos are the sample scene at 4000 x 3000 (12 MP),
# made by make_sample, in a scratch folder:
#
#   tools/batch-bench.sh [BUILD_DIR] [PHOTOS]   (default: build, 20)
#
# Needs a build with embossa-render and make_sample, and GNU time.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build}
build_dir=$(cd "$build_dir" && pwd)
photos=${2:-20}
render=$build_dir/embossa-render
[ -x "$render" ] || { echo "batch-bench.sh: no $render; build it first" >&2; exit 1; }
[ -x "$build_dir/tools/make_sample" ] || { echo "batch-bench.sh: no make_sample" >&2; exit 1; }

work=$(mktemp -d /tmp/embossa-batch-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/photos"
"$build_dir/tools/make_sample" 4000 3000 "$work/photos/photo01.jpg"
i=2
while [ "$i" -le "$photos" ]; do
  cp "$work/photos/photo01.jpg" "$work/photos/photo$(printf %02d "$i").jpg"
  i=$((i + 1))
done

# The palettes are found from the working folder first.
cd "$source_dir"
timed() {
  label=$1
  shift
  /usr/bin/time -f "$label: %e s wall, %U s user, %S s system, %M KB most resident" "$@"
}
for run in 1 2; do
  rm -rf "$work/out" && mkdir "$work/out"
  timed "shell loop, run $run" sh -c \
    'for f in "$1"/*.jpg; do b=${f##*/}; "$2" "$f" "$3/${b%.jpg}.png" || exit 1; done' \
    sh "$work/photos" "$render" "$work/out"
  for jobs in 1 2; do
    rm -rf "$work/out"
    timed "-o, -j $jobs, run $run" "$render" --quiet -j "$jobs" -o "$work/out" "$work/photos"/*.jpg
  done
done

#!/bin/sh
# Times embossa-render --map on the sample scene at 1920 x 1080 and at
# 16384 x 16384 (JPEG, drawn by make_sample), each map written as a PNG
# file, and, where ImageMagick's convert is installed, a normal-ish map by
# its Sobel convolution of the same picture beside it:
#
#   tools/maps-bench.sh [BUILD_DIR] [RUNS]   (default: build, 3 runs at 1080p)
#
# Prints the best wall time of the runs and the maps a second it makes. The
# 16384 x 16384 picture runs once, with the budget raised to take it.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build}
runs=${2:-3}
render=$build_dir/embossa-render
sample=$build_dir/tools/make_sample
[ -x "$render" ] && [ -x "$sample" ] || { echo "maps-bench.sh: build $build_dir first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/embossa-maps-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$source_dir"

# The best of $1 runs of the rest of the command line, in seconds.
best_of() {
  count=$1
  shift
  best=
  i=0
  while [ "$i" -lt "$count" ]; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed"; return; }
    end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-1e9}" | awk '{ t = $2 - $1; print (t < $3 ? t : $3) }')
    i=$((i + 1))
  done
  echo "$best"
}

report() {
  case $2 in
    failed) printf '%-10s %-28s failed\n' "$1" "$3" ;;
    *) printf '%-10s %-28s %8.2f s  %8.2f maps/s\n' "$1" "$3" "$2" \
         "$(echo "$2" | awk '{ print 1 / $1 }')" ;;
  esac
}

"$sample" 1920 1080 "$work/hd.jpg"
"$sample" 16384 16384 "$work/big.jpg"
echo "picture    map                          wall         rate"
for kind in normal height ao; do
  report 1080p "$(best_of "$runs" "$render" --map "$kind" "$work/hd.jpg" "$work/out.png")" \
    "embossa-render --map $kind"
done
if command -v convert >/dev/null 2>&1; then
  report 1080p "$(best_of "$runs" convert "$work/hd.jpg" -colorspace gray \
    -morphology Convolve Sobel:0 "$work/sobel.png")" "convert Sobel (ImageMagick)"
fi
for kind in normal height ao; do
  report 16384² "$(best_of 1 "$render" --max-megapixels 269 --map "$kind" "$work/big.jpg" \
    "$work/out.png")" "embossa-render --map $kind"
done
if command -v convert >/dev/null 2>&1; then
  report 16384² "$(best_of 1 convert "$work/big.jpg" -colorspace gray \
    -morphology Convolve Sobel:0 "$work/sobel.png")" "convert Sobel (ImageMagick)"
fi

#!/bin/sh
# Saves docs/light.webp, the README's animation: the sample picture with the
# light going once round a circle, as embossa-render draws it.
#
#   tools/make_animation.sh [BUILD_DIR]     (default: build)
#
# Needs a build with embossa-render and the sample picture. Runs from the
# source folder, where the palettes are. Lossy at quality 70 and 48 frames
# keep the file small enough for the README.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
out=docs/light.webp

cd "$source_dir"
mkdir -p docs
"$build_dir/embossa-render" --circle 400,300,180 --frames 48 --fps 24 --quality 70 \
  --overwrite "$build_dir/sample.jpg" "$out"
echo "wrote $source_dir/$out ($(wc -c <"$out") bytes)"

#!/bin/sh
# Saves docs/maps.png, the README's picture of the maps: the normal, height
# and AO maps of the sample picture at half its size side by side, left to
# right, as embossa-render --scale 1/2 --map makes them at its defaults.
#
#   tools/make_maps_picture.sh [BUILD_DIR]     (default: build)
#
# Needs a build with make_maps_picture (cmake --build BUILD --target
# make_maps_picture) and the sample picture.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
out=docs/maps.png

cd "$source_dir"
mkdir -p docs
"$build_dir/tools/make_maps_picture" "$build_dir/sample.jpg" "$out"
echo "wrote $source_dir/$out ($(wc -c <"$out") bytes)"

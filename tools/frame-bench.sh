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

# shellcheck source=tools/private_display.sh
. "$source_dir/tools/private_display.sh"
start_private_display frame-bench 6400x4400x24

cd "$source_dir"
"$bench" --display "$DISPLAY" "$@"

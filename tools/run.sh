#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and opens the viewer on the
# given picture, or on the sample picture. Palettes are found relative to the
# working directory, so the viewer starts in the project folder.
#
#   bash tools/run.sh [PICTURE]
set -u
cd "$(dirname "$0")/.." || exit 1
. tools/deps.sh

picture=${1:-}
if [ -n "$picture" ]; then
  [ -f "$picture" ] || { echo "No such picture: $picture" >&2; exit 1; }
  picture=$(realpath -- "$picture")
fi

install_missing "${BUILD_PACKAGES[@]}" || exit 1
build_project build --target embossa embossa-render sample >/dev/null || {
  echo "The build failed; run 'cmake --build build' to see why." >&2
  exit 1
}
[ -n "$picture" ] || picture=$PWD/build/sample.jpg

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  out=$PWD/build/relief.bmp
  echo "No display: DISPLAY is ${DISPLAY:-not set} and no X server answers there, so the viewer can't open."
  if build/embossa-render "$picture" "$out"; then
    echo "Rendered the relief of $picture with the light in the middle instead: $out"
  fi
  echo "To light it live with the mouse, run this command in a desktop session (or over 'ssh -X')."
  exit 1
fi
exec build/embossa "$picture"

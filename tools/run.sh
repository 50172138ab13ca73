#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and opens the viewer on the
# given picture, or on the sample picture. The viewer runs in the folder the
# command was given in, so PICTURE is found from there and captures land
# there; the palettes are found beside the build's programs.
#
#   bash tools/run.sh [PICTURE]
set -u
root=$(cd "$(dirname "$0")/.." && pwd) || exit 1

picture=${1:-}
if [ -n "$picture" ]; then
  [ -f "$picture" ] || { echo "No such picture: $picture" >&2; exit 1; }
  # A name that starts with a dash must not be taken for an option.
  case $picture in -*) picture=./$picture ;; esac
fi

(
  cd "$root" || exit 1
  . tools/deps.sh
  install_missing "${BUILD_PACKAGES[@]}" || exit 1
  build_project build --target embossa embossa-render sample >/dev/null || {
    echo "The build failed; run 'cmake --build $root/build' to see why." >&2
    exit 1
  }
) || exit 1
[ -n "$picture" ] || picture=$root/build/sample.jpg

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  out=$root/build/relief.bmp
  echo "No display: DISPLAY is ${DISPLAY:-not set} and no X server answers there, so the viewer can't open."
  if "$root/build/embossa-render" "$picture" "$out"; then
    echo "Rendered the relief of $picture with the light in the middle instead: $out"
  fi
  echo "To light it live with the mouse, run this command in a desktop session (or over 'ssh -X')."
  exit 1
fi
exec "$root/build/embossa" "$picture"

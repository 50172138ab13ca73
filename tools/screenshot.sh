#!/bin/sh
# Saves docs/screenshot.png: the viewer showing the sample picture as a lit
# relief in the middle of a drag, taken from a private Xvfb.
#
#   tools/screenshot.sh [BUILD_DIR]     (default: build)
#
# Needs Xvfb, xdotool, xwininfo and ImageMagick (import, convert), and a build
# with embossa and the sample picture.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
light_x=430   # where the pointer holds the light, window pixels from the top-left
light_y=250

work=$(mktemp -d /tmp/embossa-screenshot.XXXXXX)
xvfb=
viewer=
finish() {
  if [ -n "$viewer" ]; then kill -9 "$viewer" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true; fi
  viewer=
  xvfb=
  rm -rf "$work"
}
trap finish EXIT INT TERM

# Runs "$@" every 0.1 s until it succeeds, for at most 10 s.
poll() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "screenshot.sh: gave up waiting for: $*" >&2; exit 1; }
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb=$!
has_display() { grep -q . "$work/display"; }
poll has_display
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

cp "$build_dir/sample.jpg" "$work/sample.jpg"
size=$(identify -format '%wx%h' "$work/sample.jpg")
ln -s "$source_dir/palette" "$work/palette"
(cd "$work" && exec "$build_dir/embossa" sample.jpg) >/dev/null 2>&1 &
viewer=$!

find_window() {
  window=$(xdotool search --onlyvisible --name '^sample\.jpg - Embossa$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
poll find_window
# Without a window manager the window starts a pixel off screen each way.
xdotool windowmove --sync "$window" 0 0
full_size() { xwininfo -id "$window" | grep -q "geometry ${size}+0+0"; }
poll full_size

xdotool mousemove --window "$window" --sync 400 300 mousedown 1 \
  mousemove --window "$window" --sync "$light_x" "$light_y"

# Two reads in a row that agree: the frame for the last motion is on screen.
settled() {
  import -window "$window" -depth 8 "rgb:$work/previous.rgb"
  sleep 0.1
  import -window "$window" -depth 8 "rgb:$work/shot.rgb"
  cmp -s "$work/previous.rgb" "$work/shot.rgb"
}
poll settled
xdotool mouseup 1

mkdir -p "$source_dir/docs"
convert -size "$size" -depth 8 "rgb:$work/shot.rgb" -strip "$source_dir/docs/screenshot.png"
echo "wrote $source_dir/docs/screenshot.png"

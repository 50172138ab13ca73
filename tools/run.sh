#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and opens the viewer on the
# given picture, or on the sample picture. The viewer runs in the folder the
# command was given in, so PICTURE is found from there and captures land
# there; the palettes are found beside the build's programs.
#
#   bash tools/run.sh [PICTURE]
#   bash tools/run.sh --web [PICTURE]
#
# With --web it builds the web page instead (tools/build-web.sh), copies
# the site and PICTURE (or the sample picture) into build-web/served/,
# serves that folder on a free port of 127.0.0.1 until interrupted, and
# prints the page's address.
set -u
root=$(cd "$(dirname "$0")/.." && pwd) || exit 1

# The page on the served copy of the site: only 127.0.0.1 can reach it.
serve_web() {
  local picture=$1
  if [ -n "$picture" ]; then
    [ -f "$picture" ] || { echo "No such picture: $picture" >&2; return 1; }
    picture=$(cd "$(dirname "$picture")" && pwd)/$(basename "$picture")
  fi
  cd "$root" || return 1
  bash tools/build-web.sh >/dev/null || {
    echo "The web build failed; run 'bash $root/tools/build-web.sh' to see why." >&2
    return 1
  }
  if [ -z "$picture" ]; then
    . tools/deps.sh
    install_missing "${BUILD_PACKAGES[@]}" || return 1
    build_project build --target sample >/dev/null || {
      echo "The build failed; run 'cmake --build $root/build' to see why." >&2
      return 1
    }
    picture=$root/build/sample.jpg
  fi
  local served=$root/build-web/served
  rm -rf "$served" && cp -r "$root/build-web/site" "$served" || return 1
  cp "$picture" "$served/" || return 1
  local port name
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  name=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$(basename "$picture")")
  echo "Embossa's page: http://127.0.0.1:$port/index.html?open=$name  (Ctrl-C stops the server)"
  exec python3 -m http.server --bind 127.0.0.1 "$port" --directory "$served"
}

if [ "${1:-}" = --web ]; then
  serve_web "${2:-}"
  exit
fi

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

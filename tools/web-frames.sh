#!/usr/bin/env bash
# The page in a headless Chromium at 1920 x 1080: the frames it draws per 60
# animation frames while the primary button is held and the pointer moves,
# the time to its first picture, and the bytes it loads
# (tools/web_frames.py). It serves a copy of WEB_BUILD_DIR's site with a
# picture drawn by BUILD_DIR's make_sample; further options go to the
# driver (--seconds N of dragging, 10 unless told; --loads N, 5; --software
# for Chromium compositing without GL rather than through SwiftShader;
# --profile OUT.cpuprofile for the DevTools profile of the drag).
#
#   bash tools/web-frames.sh [BUILD_DIR [WEB_BUILD_DIR]] [OPTION...]
#
# BUILD_DIR (default build) needs make_sample, WEB_BUILD_DIR (default
# build-web) what tools/build-web.sh builds; this script builds neither.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
web_dir=$source_dir/build-web
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then build_dir=$1; shift; fi
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then web_dir=$1; shift; fi

make_sample=$build_dir/tools/make_sample
site=$web_dir/site
[ -x "$make_sample" ] || { echo "web-frames.sh: no $make_sample; build it first" >&2; exit 1; }
[ -f "$site/index.html" ] || { echo "web-frames.sh: no $site; run tools/build-web.sh" >&2; exit 1; }
chromium=$(command -v chromium || command -v chromium-browser) ||
  { echo "web-frames.sh: no chromium" >&2; exit 1; }
# python3-websocket is installed for Debian's python3, which may not be the
# first python3 on the path.
python=
for candidate in "$(command -v python3 || true)" /usr/bin/python3; do
  if [ -x "$candidate" ] && "$candidate" -c 'import websocket' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || { echo "web-frames.sh: no python3 with python3-websocket" >&2; exit 1; }

exec "$python" "$source_dir/tools/web_frames.py" --site "$site" --make-sample "$make_sample" \
  --chromium "$chromium" "$@"

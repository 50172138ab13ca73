# shellcheck shell=sh
# Sourced by the benchmark scripts: a private Xvfb on a free display, and
# the scratch folder that goes with it, both gone when the script ends.
#
#   . tools/private_display.sh
#   start_private_display NAME SCREEN   # e.g. frame-bench 6400x4400x24
#
# Afterwards DISPLAY names the private display and $work is a scratch
# folder; on exit or interrupt Xvfb is stopped by its PID and $work removed.

xvfb=
work=
finish_private_display() {
  if [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; then wait "$xvfb" 2>/dev/null || true; fi
  xvfb=
  if [ -n "$work" ]; then rm -rf "$work"; fi
}

start_private_display() {
  work=$(mktemp -d "/tmp/embossa-$1.XXXXXX")
  trap finish_private_display EXIT INT TERM
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
  xvfb=$!
  tries=0
  until grep -q . "$work/display"; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "$1.sh: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
}

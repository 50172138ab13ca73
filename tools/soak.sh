#!/usr/bin/env bash
# Soak test: hours of random use of the viewer on a private Xvfb, with its
# memory watched, ending in one line that says how it went.
#
#   tools/soak.sh SECONDS [--build DIR] [--seed K] [--keep] [--ceiling MB]
#
# Builds nothing: it runs DIR/embossa (default build/) on a 4000 x 3000
# sample picture drawn by DIR/tools/make_sample in a scratch folder, where
# the captures and recordings land; the folder is removed at the end unless
# --keep is given. For SECONDS it drives the window with xdotool: left drags
# of every length, every key of the KEYS table below, entries of the pop-up
# menu, the wheel (with and without Shift), middle-button pans, captures,
# recordings, full screen on and off and the keys panel. Escape and the
# menu's Quit are never chosen: the viewer must stay up the whole time, and
# only at the end does the soak quit it with Escape.
#
# Every random choice comes from the seed, printed at the start; --seed K
# makes the same choices again (the default seed comes from the clock). The
# run is timed, so a repeated run makes the same choices in the same order
# but may make more or fewer of them.
#
# The viewer's resident memory (VmRSS) is sampled every 2 seconds. The run
# ends with exactly one line on standard output:
#
#   soak: N events in S s, seed K, RSS A MB at start, B MB at end, peak P MB, F failures
#
# A failure is any of: the viewer died or quit during the run; it did not
# quit on Escape at the end, or quit with a status other than 0 (under
# AddressSanitizer this is how a leak report at exit shows); an xdotool
# call failed or hung (each external call runs under timeout); a menu did
# not open, or stayed open after an entry was clicked; the viewer wrote a
# line on standard error (it writes there only when something failed: a
# capture or recording that could not be saved, the toolkit giving up, a
# sanitizer report); its memory grew or passed the ceiling (below). Each is
# described on standard error as it happens. The status is 0 only when
# there was none.
#
# Memory: the viewer's VmRSS is sampled every 2 seconds. It rightly rises
# and falls with what the window shows (actual size and zoom need the
# full-size picture) and while a recording is encoded, so samples taken in
# use are checked only against the ceiling (--ceiling MB, default 4096).
# Recordings start at whatever zoom the run has reached: zoomed in, they
# hold the window's view, and the zoom and the view stay while they run.
# Growth is judged at rest points: the opening view, the defaults, no full
# screen, every recording saved, the memory holding still. The first comes
# after a tour of what needs the most memory (actual size with a capture, a
# recording, zoom, full screen), then one every 5 minutes, and one at
# the end. The run fails when the highest rest point of its last third
# exceeds the highest before it by more than 64 MB plus half: at rest the
# viewer still keeps the zoom levels it has prepared (full size and the
# opening level always, any level left while a recording was being saved)
# and the allocator part of what the last recording's encoder used, so what
# it holds varies with what was done, within a bound; a leak keeps
# adding. Recordings are stopped after 3 seconds, and a new one waits until
# the last is saved, so that saves don't pile up. Half a minute catches
# gross leaks only (a picture or a frame at a time); LeakSanitizer at exit
# (tools/sanitize.sh) catches small ones, an hour a steady growth.
set -u
export LC_ALL=C

usage() {
  echo "usage: tools/soak.sh SECONDS [--build DIR] [--seed K] [--keep] [--ceiling MB]" >&2
  exit 2
}

source_dir=$(cd "$(dirname "$0")/.." && pwd)
duration=
build_dir=build
seed=
keep=0
ceiling_mb=4096
while [ $# -gt 0 ]; do
  case $1 in
    --build) [ $# -ge 2 ] || usage; build_dir=$2; shift ;;
    --seed) [ $# -ge 2 ] || usage; seed=$2; shift ;;
    --keep) keep=1 ;;
    --ceiling) [ $# -ge 2 ] || usage; ceiling_mb=$2; shift ;;
    -h | --help) usage ;;
    -*) echo "soak: unknown option $1" >&2; usage ;;
    *) [ -z "$duration" ] || usage; duration=$1 ;;
  esac
  shift
done
is_number() { [[ $1 =~ ^[0-9]+$ ]]; }
if ! is_number "${duration:-x}" || [ "$duration" -eq 0 ]; then usage; fi
[ -z "$seed" ] || is_number "$seed" || { echo "soak: --seed takes a whole number" >&2; exit 2; }
is_number "$ceiling_mb" || { echo "soak: --ceiling takes a whole number of MB" >&2; exit 2; }
case $build_dir in /*) ;; *) build_dir=$source_dir/$build_dir ;; esac
viewer_bin=$build_dir/embossa
sample_bin=$build_dir/tools/make_sample
for program in "$viewer_bin" "$sample_bin"; do
  if [ ! -x "$program" ]; then
    echo "soak: $program is not built; build it first:" >&2
    echo "  cmake -S . -B ${build_dir#"$source_dir"/} && cmake --build ${build_dir#"$source_dir"/} --target embossa make_sample" >&2
    exit 2
  fi
done
for tool in Xvfb xdotool timeout; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is not installed (tools/deps.sh lists it)" >&2; exit 2; }
done

# Every key the viewer knows, as xdotool names them. Escape is left out on
# purpose (it quits); letters are sometimes typed in upper case, which the
# viewer takes as the same command.
readonly -a KEYS=(
  Return                                  # capture
  0 1 2 3 4 5 6 7 8 9                     # palettes
  plus minus                              # transparency
  l                                       # light map
  bracketleft bracketright                # damping
  g p f r d i                             # glass, persistence, full screen, recording, defaults, info
  space F1                                # about and help tickers
  h question                              # keys panel
  less greater                            # light size
  n w parenleft parenright m              # normal-lit mode, its light and height, save maps
  Prior Next Home End                     # zoom
  Left Right Up Down                      # pan
)

# Menu entries by position, through the submenus (entries counted from 0).
# "*" is any entry of the output format submenu, whose length changes with
# the capture format. Quit (12) is left out on purpose. The entries whose
# effect the run keeps track of are named once, here, so that a menu that
# grows moves them everywhere together.
readonly MENU_FULL_SCREEN="6 0" MENU_RECORDING="6 4" MENU_KEYS_PANEL="11 3"
readonly -a MENU_PATHS=(
  "0" "1"                                 # the title and the separator: a rebuild only
  "2" "3" "4" "5"                         # defaults, capture, save maps, next palette
  # full screen, persistence, glass, light map, recording
  "$MENU_FULL_SCREEN" "6 1" "6 2" "6 3" "$MENU_RECORDING"
  "6 5" "6 6"                             # normal-lit mode, its white light
  "7 0" "7 1"                             # transparency
  "8 0" "8 1"                             # damping
  "9 *"                                   # output format, JPEG quality
  "10 0" "10 1" "10 2" "10 3"             # zoom in, out, actual size, opening view
  "11 0" "11 1" "11 2" "$MENU_KEYS_PANEL" # info, about and help tickers, keys panel
)
readonly MENU_BORDER=2 MENU_ENTRY=25
readonly SAMPLE_SECONDS=2
readonly WAIT_SECONDS=20        # the longest the viewer may take to answer
readonly QUIT_SECONDS=180       # to quit, saving the recordings still pending
readonly SCRATCH_CAP_MB=300     # captures and recordings kept at most

# Times in milliseconds since the epoch, from bash itself.
now_ms() { local t=${EPOCHREALTIME/./}; REPLY=$((t / 1000)); }

# Random numbers come only from bash's RANDOM, seeded once, and are drawn in
# this shell only (never in a subshell, whose draws would be lost).
rand() { REPLY=$((RANDOM % $1)); }

failures=0
events=0
event_name=start
fail() {
  failures=$((failures + 1))
  echo "soak: event $events ($event_name): $*" >&2
}

scratch=
xvfb_pid=
viewer_pid=
sampler_pid=
finish() {
  if [ -n "$sampler_pid" ]; then kill "$sampler_pid" 2>/dev/null; wait "$sampler_pid" 2>/dev/null; fi
  if [ -n "$viewer_pid" ]; then kill "$viewer_pid" 2>/dev/null; wait "$viewer_pid" 2>/dev/null; fi
  # SIGTERM, not SIGKILL: Xvfb then removes its lock file.
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  sampler_pid='' viewer_pid='' xvfb_pid=
  if [ -n "$scratch" ]; then
    if [ "$keep" = 1 ]; then echo "soak: kept $scratch" >&2; else rm -rf "$scratch"; fi
  fi
  scratch=
}
trap finish EXIT
trap 'echo "soak: interrupted" >&2; exit 130' INT TERM HUP

if [ -z "$seed" ]; then now_ms; seed=$((REPLY % 1000000)); fi
RANDOM=$seed
echo "soak: seed $seed" >&2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/embossa-soak.XXXXXX") || exit 1
events_log=$scratch/events.log
samples=$scratch/rss.samples

# A private Xvfb on a display it chooses itself and names on descriptor 3.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$scratch/display" \
  >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 $((WAIT_SECONDS * 10))); do
  grep -q . "$scratch/display" && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q . "$scratch/display" || { echo "soak: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$scratch/display")
export DISPLAY

timeout 120 "$sample_bin" 4000 3000 "$scratch/sample.jpg" || {
  echo "soak: make_sample could not draw the sample picture" >&2; exit 1; }

(cd "$scratch" && exec "$viewer_bin" sample.jpg) >"$scratch/viewer.out" 2>"$scratch/viewer.err" &
viewer_pid=$!

viewer_alive() {
  local key value _
  [ -r "/proc/$viewer_pid/status" ] || return 1
  while read -r key value _; do
    if [ "$key" = State: ]; then [ "$value" != Z ]; return; fi
  done <"/proc/$viewer_pid/status"
  return 1
}

# xdotool under a timeout; a failed or hung call counts as a failure. A
# first argument of the form +N allows N more seconds (a long drag).
xdo() {
  local extra=0 status
  case $1 in +*) extra=${1#+}; shift ;; esac
  timeout -k 2 $((10 + extra)) xdotool "$@" >/dev/null 2>"$scratch/xdotool.err"
  status=$?
  [ "$status" -eq 0 ] && return 0
  if [ "$status" -ge 124 ]; then
    fail "xdotool $* hung"
  else
    fail "xdotool $* failed (status $status): $(head -c 200 "$scratch/xdotool.err")"
  fi
  return 1
}

# The visible windows whose name matches, in REPLY; status 1 when none.
find_windows() {
  local status
  REPLY=$(timeout -k 2 10 xdotool search --onlyvisible --name "$1" 2>/dev/null)
  status=$?
  [ "$status" -le 1 ] || fail "xdotool search --name $1 hung or failed (status $status)"
  [ -n "$REPLY" ]
}

# The geometry of window $1, in geo_x, geo_y, geo_w and geo_h.
window_geometry() {
  local out key value
  out=$(timeout -k 2 10 xdotool getwindowgeometry --shell "$1" 2>/dev/null) ||
    { fail "xdotool getwindowgeometry $1 failed"; return 1; }
  while IFS='=' read -r key value; do
    case $key in X) geo_x=$value ;; Y) geo_y=$value ;; WIDTH) geo_w=$value ;; HEIGHT) geo_h=$value ;; esac
  done <<<"$out"
}

window=
for _ in $(seq 1 $((WAIT_SECONDS * 3 * 10))); do
  viewer_alive || break
  if find_windows '^sample\.jpg - Embossa$'; then window=${REPLY%%$'\n'*}; break; fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "soak: the viewer's window did not open; its standard error:" >&2
  cat "$scratch/viewer.err" >&2
  exit 1
fi
# Without a window manager the window starts a pixel off screen each way.
xdo windowmove --sync "$window" 0 0

start_us=${EPOCHREALTIME/./}
# Whether a recording is running or still being saved. An MP4's bytes go to
# a temporary file beside its final name from its start; a WebP is held in
# memory and written only at the end. Either way, its names are claimed when
# it stops, as empty files, and its .path, written last, stays empty until
# it is saved.
saving() {
  local file
  for file in "$scratch"/capture*.tmp; do [ -e "$file" ] && return 0; done
  for file in "$scratch"/capture[0-9]*.path; do [ -e "$file" ] && [ ! -s "$file" ] && return 0; done
  return 1
}

# Appends a sample "MILLISECONDS_SINCE_START RSS_KB REST" (REST 1 for a
# sample taken at a rest point); fails once the viewer is gone.
sample_once() {
  local key value _ rss now
  [ -r "/proc/$viewer_pid/status" ] || return 1
  while read -r key value _; do
    if [ "$key" = VmRSS: ]; then rss=$value; break; fi
  done <"/proc/$viewer_pid/status"
  [ -n "${rss:-}" ] || return 1
  now=${EPOCHREALTIME/./}
  echo "$(((now - start_us) / 1000)) $rss ${1:-0}" >>"$samples"
}
sample_memory() {
  while sample_once; do sleep "$SAMPLE_SECONDS"; done
}
sample_memory &
sampler_pid=$!

# What the soak knows of the viewer's state, from what it asked for: the
# keys panel takes the next key or click for itself, and a recording or full
# screen is turned off again after a while.
panel_up=0
recording=0
recording_since=0
full_screen=0

win_w=0
win_h=0
refresh_geometry() {
  if window_geometry "$window"; then win_w=$geo_w; win_h=$geo_h; fi
}

# A random point inside the window, away from its edges, in px and py.
random_point() {
  rand $((win_w - 16)); px=$((8 + REPLY))
  rand $((win_h - 16)); py=$((8 + REPLY))
}

clamp() {
  local value=$1 low=$2 high=$3
  ((value < low)) && value=$low
  ((value > high)) && value=$high
  REPLY=$value
}

# Anything typed goes to the window under the pointer, so each key is typed
# with the pointer moved inside the window first.
type_key() {
  local key=$1
  # Recordings made faster than they are saved would pile up: a new one
  # waits until the last is saved.
  if [[ $key == [rR] ]] && [ "$recording" = 0 ] && [ "$panel_up" = 0 ] && saving; then
    event_name="$event_name (no new recording while one is saved)"
    return
  fi
  random_point
  xdo mousemove --window "$window" "$px" "$py" key "$key"
  if [ "$panel_up" = 1 ]; then panel_up=0; return; fi
  case $key in
    h | H | question) panel_up=1 ;;
    f | F) full_screen=$((1 - full_screen)) ;;
    r | R) toggle_recording_state ;;
  esac
}

toggle_recording_state() {
  recording=$((1 - recording))
  now_ms
  recording_since=$REPLY
}

# A press of a button, any of them, takes the keys panel down.
note_click() { panel_up=0; }

# A drag with button $1 through $2 steps, the pointer moving up to a
# quarter of the window each way per step, $3 hundredths of a second apart
# (1 to 9).
drag() {
  local button=$1 steps=$2 pause=$3 args x y i
  random_point
  x=$px y=$py
  args=(mousemove --window "$window" "$x" "$y" mousedown "$button")
  for ((i = 0; i < steps; i++)); do
    rand $((win_w / 2 + 1)); clamp $((x + REPLY - win_w / 4)) 0 $((win_w - 1)); x=$REPLY
    rand $((win_h / 2 + 1)); clamp $((y + REPLY - win_h / 4)) 0 $((win_h - 1)); y=$REPLY
    args+=(mousemove --window "$window" "$x" "$y" sleep "0.0$pause")
  done
  args+=(mouseup "$button")
  xdo +$((steps * pause / 100)) "${args[@]}"
  note_click
}

# Drags of every length: mostly short, now and then several seconds long.
random_drag() {
  local button=$1 steps pause
  rand 10
  if [ "$REPLY" -eq 0 ]; then rand 150; steps=$((50 + REPLY)); else rand 30; steps=$((1 + REPLY)); fi
  rand 5; pause=$((1 + REPLY))
  drag "$button" "$steps" "$pause"
}

# Closes any menu left open with a click outside it.
close_menus() {
  find_windows '^freeglut menu$' || return 0
  fail "a menu was left open"
  xdo mousemove --window "$window" $((win_w - 20)) $((win_h - 20)) click 1
  note_click
}

# Waits for a menu window that is not among those in $1; its id and
# geometry in menu, menu_x, menu_y, menu_w and menu_h.
wait_for_menu() {
  local known=$1 id deadline
  now_ms; deadline=$((REPLY + WAIT_SECONDS * 1000))
  while :; do
    if find_windows '^freeglut menu$'; then
      for id in $REPLY; do
        [[ " $known " == *" $id "* ]] && continue
        window_geometry "$id" || return 1
        menu=$id menu_x=$geo_x menu_y=$geo_y menu_w=$geo_w menu_h=$geo_h
        return 0
      done
    fi
    now_ms; [ "$REPLY" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# The pointer onto entry $1 of the menu last found, at entry_x, entry_y.
entry_point() {
  entry_x=$((menu_x + menu_w / 3))
  entry_y=$((menu_y + MENU_BORDER + MENU_ENTRY * $1 + MENU_ENTRY / 2))
}

# Hovers entry $1, which holds a submenu, and finds that submenu.
open_submenu() {
  local known=$menu
  entry_point "$1"
  xdo mousemove "$entry_x" "$entry_y" || return 1
  wait_for_menu "$known" || { fail "submenu $1 did not open"; return 1; }
  # A submenu ignores the pointer until it moves inside.
  xdo mousemove $((menu_x + 5)) $((menu_y + 5)) || return 1
}

# Opens the menu with a right click near the window's top-left corner,
# where it and two levels of submenus fit on the screen, and follows the
# path of entries; the last is clicked.
choose_menu_path() {
  local path=$1 entries first pick quality count i
  if [ "$path" = "$MENU_RECORDING" ] && [ "$recording" = 0 ] && saving; then
    event_name="$event_name (no new recording while one is saved)"
    return
  fi
  read -ra entries <<<"$path"
  # Drawn whatever the path, so that the random sequence stays the same.
  rand 4; pick=$REPLY
  rand 2; quality=$REPLY
  rand 160; px=$((20 + REPLY))
  rand 160; py=$((20 + REPLY))
  if [ "$panel_up" = 1 ]; then
    # With the keys panel shown, the right button only takes it down.
    xdo mousemove --window "$window" "$px" "$py" click 3
    note_click
    sleep 0.1
  fi
  xdo mousemove --window "$window" "$px" "$py" click 3 || return
  wait_for_menu "" || { fail "the menu did not open"; return; }
  first=${entries[0]}
  if [ "${#entries[@]}" -gt 1 ]; then
    open_submenu "$first" || { close_menus; return; }
    first=${entries[1]}
    if [ "$first" = "*" ]; then
      count=$(((menu_h - 2 * MENU_BORDER) / MENU_ENTRY))
      first=$((pick % count))
      # Captures in JPEG add the quality submenu at the top of four entries.
      if [ "$count" -eq 4 ] && [ "$first" -eq 0 ]; then
        open_submenu 0 || { close_menus; return; }
        first=$quality
      fi
    fi
  fi
  entry_point "$first"
  xdo mousemove "$entry_x" "$entry_y" sleep 0.05 click 1 || { close_menus; return; }
  note_click
  for ((i = 0; i < WAIT_SECONDS * 20; i++)); do
    find_windows '^freeglut menu$' || break
    sleep 0.05
  done
  if find_windows '^freeglut menu$'; then
    fail "the menu stayed open after entry $path was clicked"
    close_menus
    return
  fi
  case $path in
    "$MENU_FULL_SCREEN") full_screen=$((1 - full_screen)) ;;
    "$MENU_RECORDING") toggle_recording_state ;;
    "$MENU_KEYS_PANEL") panel_up=1 ;;
  esac
}

# The wheel: zoom around the pointer, or with Shift the light's size.
turn_wheel() {
  local button turns
  random_point
  rand 2; button=$((4 + REPLY))
  rand 3; turns=$((1 + REPLY))
  rand 4
  if [ "$REPLY" -eq 0 ]; then
    xdo mousemove --window "$window" "$px" "$py" keydown shift click --repeat "$turns" \
      --delay 50 "$button" keyup shift
  else
    xdo mousemove --window "$window" "$px" "$py" click --repeat "$turns" --delay 50 "$button"
  fi
  note_click
}

random_key() {
  local key
  rand ${#KEYS[@]}; key=${KEYS[$REPLY]}
  rand 4
  if [ "$REPLY" -eq 0 ] && [[ $key == [a-z] ]]; then key=${key^^}; fi
  event_name="$event_name $key"
  type_key "$key"
}

# Captures and recordings are saved in the background: the oldest go now
# and then, those still being written (*.tmp, and the empty names a
# recording being saved has claimed) never.
tidy_scratch() {
  local size
  timeout 30 find "$scratch" -maxdepth 1 -type f -name 'capture[0-9]*' ! -name '*.tmp' \
    ! -empty ! -newermt '30 seconds ago' -delete
  size=$(timeout 30 du -sm "$scratch" | cut -f1)
  if [ "${size:-0}" -gt "$SCRATCH_CAP_MB" ]; then
    timeout 30 find "$scratch" -maxdepth 1 -type f -name 'capture[0-9]*' ! -name '*.tmp' \
      ! -empty ! -newermt '5 seconds ago' -delete
  fi
}

# Every line on the viewer's standard error is a failure; the lines not
# looked at yet are counted once each.
stderr_seen=0
check_stderr() {
  local line n=0
  while IFS= read -r line; do
    n=$((n + 1))
    [ "$n" -le "$stderr_seen" ] && continue
    fail "the viewer wrote on standard error: $line"
  done <"$scratch/viewer.err"
  stderr_seen=$n
}

run_event() {
  local began
  event_name=$1
  events=$((events + 1))
  now_ms; began=$((REPLY - start_us / 1000))
  case $1 in
    drag) random_drag 1 ;;
    pan) random_drag 2 ;;
    key) random_key ;;
    menu) rand ${#MENU_PATHS[@]}; event_name="menu ${MENU_PATHS[$REPLY]}"
          choose_menu_path "${MENU_PATHS[$REPLY]}" ;;
    wheel) turn_wheel ;;
    capture) type_key Return ;;
    recording)
      type_key r
      if [ "$recording" = 1 ]; then
        rand 3
        for ((n = 0; n <= REPLY; n++)); do rand 30; drag 1 $((1 + REPLY)) 3; done
        type_key r
      fi ;;
    full-screen)
      type_key f
      refresh_geometry
      random_drag 1
      type_key f ;;
    keys-panel)
      rand 2
      if [ "$REPLY" = 0 ]; then type_key h; else type_key question; fi
      sleep 0.2
      # Taken down by a key, a click, or a right click that opens no menu.
      rand 3
      case $REPLY in
        0) random_key ;;
        1) drag 1 0 1 ;;
        2) random_point; xdo mousemove --window "$window" "$px" "$py" click 3; note_click ;;
      esac ;;
    stop-recording) type_key r ;;
    tour-drag) drag 1 45 3 ;;
    *) type_key "${1#tour }" ;;
  esac
  echo "$events ${began}ms $event_name" >>"$events_log"
}

# How often each kind of event comes, out of 100.
readonly -a EVENT_WEIGHTS=(
  "drag 24" "key 30" "menu 14" "wheel 8" "pan 5" "capture 5" "recording 6" "full-screen 4"
  "keys-panel 4"
)

random_event() {
  local row name weight
  rand 100
  for row in "${EVENT_WEIGHTS[@]}"; do
    read -r name weight <<<"$row"
    if [ "$REPLY" -lt "$weight" ]; then run_event "$name"; return; fi
    REPLY=$((REPLY - weight))
  done
}

# A rest point: the viewer brought back to the view it opened with and its
# defaults, out of full screen, every recording saved; then a sample. What
# it holds then is what it keeps between uses, and must not grow.
rest_point() {
  local i
  event_name="rest point"
  close_menus
  if [ "$recording" = 1 ]; then type_key r; fi
  # F2 has no command: it takes the keys panel down if it is up.
  type_key F2
  refresh_geometry
  if [ "$win_w" -ge 1600 ] && [ "$win_h" -ge 1200 ]; then type_key f; fi
  type_key Home
  type_key d
  for ((i = 0; i < QUIT_SECONDS * 10; i++)); do
    saving || break
    sleep 0.1
  done
  saving && fail "recordings were still being saved after $QUIT_SECONDS s"
  settle
  sample_once 1
  refresh_geometry
}

# Waits until the viewer's memory holds still (a zoom level may still be
# prepared on its own thread): two readings half a second apart within
# 1 MB, for 10 seconds at most.
settle() {
  local key value _ rss last=0 i
  for ((i = 0; i < 20; i++)); do
    sleep 0.5
    rss=0
    while read -r key value _; do
      if [ "$key" = VmRSS: ]; then rss=$value; break; fi
    done <"/proc/$viewer_pid/status"
    if [ $((rss - last)) -lt 1024 ] && [ $((last - rss)) -lt 1024 ]; then return; fi
    last=$rss
  done
}

# The warm-up tour: what needs the most memory, first (the picture at
# actual size, with a recording and a capture of it, zoomed in, in full
# screen), then the first rest point.
refresh_geometry
for step in "tour End" "tour r" tour-drag "tour r" capture "tour Prior" "tour Prior" "tour f" drag \
  "tour f"; do
  run_event "$step"
  refresh_geometry
  sleep 0.3
done
rest_point
readonly REST_EVERY_MS=300000
now_ms; next_rest=$((REPLY + REST_EVERY_MS))

deadline=$((start_us / 1000 + duration * 1000))
while :; do
  now_ms; [ "$REPLY" -lt "$deadline" ] || break
  if ! viewer_alive; then fail "the viewer is gone"; break; fi
  refresh_geometry
  # A recording is stopped after 3 seconds: at actual size the picture is
  # 4000 x 3000, and a long one would take minutes to save.
  if [ "$recording" = 1 ] && [ $((REPLY - recording_since)) -gt 3000 ]; then
    run_event stop-recording
  elif [ "$REPLY" -ge "$next_rest" ]; then
    rest_point
    now_ms; next_rest=$((REPLY + REST_EVERY_MS))
  else
    random_event
  fi
  if ((events % 10 == 0)); then tidy_scratch; check_stderr; fi
done
now_ms; drive_ms=$((REPLY - start_us / 1000))

event_name=end
kill "$sampler_pid" 2>/dev/null
wait "$sampler_pid" 2>/dev/null
sampler_pid=
check_stderr

# The last sample, at a rest point.
if viewer_alive; then rest_point; fi

# Escape quits; F2, which has no command, takes the keys panel down first
# in case it is up. Recordings still being saved are finished first.
if viewer_alive; then
  close_menus
  xdo mousemove --window "$window" $((win_w / 2)) $((win_h / 2)) key F2 key Escape
  for ((i = 0; i < QUIT_SECONDS * 10; i++)); do
    viewer_alive || break
    sleep 0.1
  done
  if viewer_alive; then
    fail "the viewer did not quit on Escape within $QUIT_SECONDS s"
    kill "$viewer_pid"
  fi
fi
wait "$viewer_pid"
status=$?
viewer_pid=
[ "$status" -eq 0 ] || fail "the viewer ended with status $status"
check_stderr

# The memory verdict: every sample against the ceiling, and the highest
# rest point of the last third against the highest before it.
read -r rss_start rss_end rss_peak verdict < <(awk -v end_ms="$drive_ms" -v ceiling="$ceiling_mb" '
  { t[NR] = $1; kb[NR] = $2; rest[NR] = $3 }
  END {
    if (NR == 0) { print "0 0 0 no-samples"; exit }
    peak = 0; before = 0; last = 0
    for (i = 1; i <= NR; i++) {
      if (kb[i] > peak) peak = kb[i]
      if (!rest[i]) continue
      if (t[i] < end_ms * 2 / 3) { if (kb[i] > before) before = kb[i] }
      else if (kb[i] > last) last = kb[i]
    }
    mb = 1024
    verdict = "ok"
    if (before == 0 || last == 0) verdict = "not-judged"
    if (peak / mb > ceiling) verdict = sprintf("peak-above-the-%d-MB-ceiling", ceiling)
    else if (before > 0 && last > before + 64 * mb + before / 2)
      verdict = sprintf("at-rest-%d-MB-in-the-last-third,-against-%d-MB-before", last / mb, before / mb)
    printf "%d %d %d %s\n", kb[1] / mb + 0.5, kb[NR] / mb + 0.5, peak / mb + 0.5, verdict
  }' "$samples")
if [ "$verdict" = not-judged ]; then
  echo "soak: no rest point before the last third, or none in it: growth not judged" >&2
elif [ "$verdict" != ok ]; then
  fail "memory: ${verdict//-/ }"
fi

if [ "$failures" -gt 0 ]; then
  echo "soak: the last events (--seed $seed --keep repeats the run and keeps the list):" >&2
  tail -n 10 "$events_log" >&2
fi
echo "soak: $events events in $((drive_ms / 1000)) s, seed $seed, RSS $rss_start MB at start," \
  "$rss_end MB at end, peak $rss_peak MB, $failures failures"
[ "$failures" -eq 0 ]

#!/bin/sh
# Runs the unit tests, the picture readers, the light path reader, the
# palette file reader and the viewer under the address and
# undefined-behaviour sanitizers:
#
#   tools/sanitize.sh
#
# Builds embossa-tests, the readers' replay programs and the viewer in
# build-asan/ (with clang++ when it is installed, else g++; CXX chooses
# another), runs the unit tests, then replays the fuzz seed corpus and
# tests/fixtures through every picture reader, the light path seeds through
# the path reader and the palette seeds through the palette file reader,
# then uses the viewer at random for 30 seconds
# (tools/soak.sh), with LeakSanitizer checking its exit. Any sanitizer
# report, failed test, failed soak or failed build ends it with a non-zero
# status.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -z "${CXX:-}" ]; then
  if command -v clang++ >/dev/null 2>&1; then CXX=clang++; else CXX=g++; fi
fi
export CXX
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMBOSSA_BENCH=OFF \
  -DEMBOSSA_TESTS=ON -DEMBOSSA_FUZZ=ON -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build build-asan -j2 --target embossa-tests replay_read_bmp replay_read_jpeg \
  replay_read_png replay_read_light_path replay_read_palette fuzz_corpus embossa make_sample

# Reports go to files, so that none is lost inside a test that captures
# stderr; they are shown when a step fails.
logs=$root/build-asan/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:log_path=$logs/asan
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan

fail() {
  for report in "$logs"/*; do
    if [ -f "$report" ]; then cat "$report" >&2; fi
  done
  echo "$1" >&2
  exit 1
}

echo "unit tests under the sanitizers"
build-asan/tests/embossa-tests --gtest_brief=1 || fail "unit tests failed"

# Runs a reader's harness over the inputs named after it. The readers
# report damaged input on stderr; the log is shown only when the replay fails.
replay() {
  reader=$1
  shift
  log=build-asan/replay_$reader.log
  if ! build-asan/fuzz/replay_$reader "$@" >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    fail "replay_$reader failed; its whole output is in $log"
  fi
  tail -n 1 "$log"
}

inputs="build-asan/fuzz-corpus/bmp build-asan/fuzz-corpus/jpeg build-asan/fuzz-corpus/png"
if [ -d tests/fixtures ]; then inputs="$inputs tests/fixtures"; fi
for reader in read_bmp read_jpeg read_png; do
  # shellcheck disable=SC2086
  replay $reader $inputs
done
replay read_light_path build-asan/fuzz-corpus/path
replay read_palette build-asan/fuzz-corpus/palette
if ls "$logs"/* >/dev/null 2>&1; then fail "sanitizer reports were written"; fi

# The viewer's leaks are checked when it quits at the end of the soak. The
# X and GL libraries keep a few small blocks from the making of the window
# and its GL context that the viewer can't free; their stacks stop inside
# those libraries (built without frame pointers, and the GL driver is
# unloaded by then), and the slow unwinder that would reach past them makes
# the recordings' threads crawl. So a leak report doesn't end the viewer
# with an error: it is read here, and fails the run when one of its stacks
# reaches the project's own code.
#
# ASan holds freed blocks back before it hands them out again (256 MB of them
# by default), and they count in the viewer's resident memory: with a level
# or a recording's frames freed shortly before a rest point, the soak's
# growth verdict weighed the quarantine more than the viewer and failed now
# and then on a run that holds nothing more. A quarantine of 64 MB stays
# inside the verdict's margin and still catches a use of a block freed
# frames before.
echo "the viewer under the sanitizers, 30 seconds of random use"
ASAN_OPTIONS=$ASAN_OPTIONS:quarantine_size_mb=64 LSAN_OPTIONS=exitcode=0 \
  bash tools/soak.sh 30 --build build-asan || fail "the soak of the viewer failed"
for report in "$logs"/*; do
  [ -f "$report" ] || continue
  grep -q "ERROR: LeakSanitizer" "$report" || fail "sanitizer reports were written"
  ours=$(awk -v src="$root/src/" '
    /leak of/ { inside = 1; next }
    /^$/ { inside = 0 }
    inside && /^ *#[1-9]/ && index($0, src) { found = 1 }
    END { print found + 0 }' "$report")
  [ "$ours" = 0 ] || fail "the viewer leaked memory"
  echo "$(grep -c "leak of" "$report") blocks left at exit by the X and GL libraries, as always"
  rm -f "$report"
done
echo "sanitizer run passed"

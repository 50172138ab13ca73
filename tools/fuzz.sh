#!/bin/sh
# Fuzzes the picture readers, the light path reader and the palette file
# reader with libFuzzer:
#
#   tools/fuzz.sh SECONDS [fuzz_read_bmp|fuzz_read_jpeg|fuzz_read_png|fuzz_read_light_path|
#                          fuzz_read_palette]
#
# Builds the fuzz targets with clang in build-fuzz/, writes the seed corpus,
# then runs each target (or the one named) for SECONDS at the lowest
# priority. Everything a run produces goes below fuzz-out/TARGET/: the
# growing corpus, the log, and any crashing input (crash-*, leak-*, oom-*,
# timeout-*). Exits non-zero when a target found something.
set -eu

usage="usage: tools/fuzz.sh SECONDS [fuzz_read_bmp|fuzz_read_jpeg|fuzz_read_png|fuzz_read_light_path|fuzz_read_palette]"
seconds=${1:?$usage}
case $seconds in
  '' | *[!0-9]* | 0) echo "$usage" >&2; exit 2 ;;
esac
targets=${2:-"fuzz_read_bmp fuzz_read_jpeg fuzz_read_png fuzz_read_light_path fuzz_read_palette"}

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DEMBOSSA_FUZZ=ON -DEMBOSSA_TESTS=OFF \
  -DEMBOSSA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build build-fuzz -j2 --target $targets fuzz_corpus

status=0
for target in $targets; do
  case $target in
    # The readers print nothing: their reasons stay in memory.
    fuzz_read_bmp) seeds=build-fuzz/fuzz-corpus/bmp; max_len=8192 ;;
    fuzz_read_jpeg) seeds=build-fuzz/fuzz-corpus/jpeg; max_len=16384 ;;
    fuzz_read_light_path) seeds=build-fuzz/fuzz-corpus/path; max_len=4096 ;;
    fuzz_read_palette) seeds=build-fuzz/fuzz-corpus/palette; max_len=2048 ;;
    fuzz_read_png) seeds=build-fuzz/fuzz-corpus/png; max_len=16384 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  out=fuzz-out/$target
  mkdir -p "$out/corpus"
  echo "fuzzing $target for $seconds s; log in $out/log"
  # shellcheck disable=SC2086
  if ! nice -n 19 "build-fuzz/fuzz/$target" "$out/corpus" "$seeds" \
      -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$out/" >"$out/log" 2>&1; then
    status=1
  fi
  grep -E '^#[0-9]+.*(DONE|cov:)' "$out/log" | tail -n 1
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$out/log" || true
  if ls "$out"/crash-* "$out"/leak-* "$out"/oom-* "$out"/timeout-* >/dev/null 2>&1; then
    echo "$target found failing inputs:" >&2
    ls "$out"/crash-* "$out"/leak-* "$out"/oom-* "$out"/timeout-* 2>/dev/null >&2
    status=1
  fi
done
exit $status

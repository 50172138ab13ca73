#!/usr/bin/env bash
# The WebAssembly kernel beside the native portable and AVX2 kernels, on
# this machine in one run: embossa-web-bench under node and embossa-bench
# natively shade the same 1920 x 1080 picture in each mode. The two take
# turns, ROUNDS times (3 unless --rounds says otherwise), and the table
# gives each figure's median in ns per pixel of wall-clock time, and the
# WebAssembly kernel's time over the AVX2 kernel's.
#
#   bash tools/web-bench.sh [--rounds N] [BUILD_DIR [WEB_BUILD_DIR]]
#
# BUILD_DIR (default build) needs embossa-bench, WEB_BUILD_DIR (default
# build-web) what tools/build-web.sh builds; this script builds neither.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
rounds=3
if [ "${1:-}" = --rounds ]; then
  rounds=${2:?--rounds needs a number}
  shift 2
fi
case $rounds in '' | *[!0-9]* | 0) echo "web-bench.sh: --rounds $rounds: not a count" >&2; exit 2 ;; esac
build_dir=${1:-$source_dir/build}
web_dir=${2:-$source_dir/build-web}

bench=$build_dir/bench/embossa-bench
web_bench=$web_dir/bench/embossa-web-bench.js
[ -x "$bench" ] || { echo "web-bench.sh: no $bench; build it first" >&2; exit 1; }
[ -f "$web_bench" ] || { echo "web-bench.sh: no $web_bench; run tools/build-web.sh" >&2; exit 1; }
node=$(command -v node || command -v nodejs) || { echo "web-bench.sh: no node" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for round in $(seq "$rounds"); do
  echo "Round $round of $rounds ..." >&2
  "$node" "$web_bench" wasm128 >"$scratch/web.$round"
  "$bench" --benchmark_filter='^render/(portable|avx2)/[a-z0-9_]+/1080p$' \
    --benchmark_format=json >"$scratch/native.$round" 2>/dev/null
done

# Google Benchmark's real time per frame, as node's figures are wall-clock
# time too; a kernel this processor can't run shows as n/a.
python3 - "$scratch" "$rounds" <<'EOF'
import json, statistics, sys

scratch, rounds = sys.argv[1], int(sys.argv[2])
pixels = 1920 * 1080
units = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
figures = {}  # (kernel, mode) -> ns per pixel of each round
modes = []
for r in range(1, rounds + 1):
    for line in open(f"{scratch}/web.{r}"):
        kernel, mode, ns = line.split()
        if mode not in modes:
            modes.append(mode)
        figures.setdefault(("wasm128", mode), []).append(float(ns))
    for b in json.load(open(f"{scratch}/native.{r}"))["benchmarks"]:
        if b.get("error_occurred"):
            continue
        _, kernel, mode, _ = b["name"].split("/")
        ns = b["real_time"] * units[b["time_unit"]] / pixels
        figures.setdefault((kernel, mode), []).append(ns)

def median(kernel, mode):
    values = figures.get((kernel, mode))
    return statistics.median(values) if values else None

def cell(value, digits=3):
    return "n/a" if value is None else f"{value:.{digits}f}"

print("| mode | wasm128 | native portable | native AVX2 | wasm128 / AVX2 |")
print("|---|---|---|---|---|")
for mode in modes:
    wasm, portable, avx2 = (median(k, mode) for k in ("wasm128", "portable", "avx2"))
    ratio = wasm / avx2 if wasm is not None and avx2 is not None else None
    print(f"| {mode} | {cell(wasm)} | {cell(portable)} | {cell(avx2)} | {cell(ratio, 2)} |")

avx2 = {m: median("avx2", m) for m in modes if median("avx2", m) is not None}
if avx2:
    worst = max(avx2, key=avx2.get)
    wasm_worst = max(modes, key=lambda m: median("wasm128", m))
    print(f"\nAVX2's slowest mode: {worst}, {avx2[worst]:.3f} ns/px; wasm128 there: "
          f"{median('wasm128', worst) / avx2[worst]:.2f} times it. wasm128's slowest mode: "
          f"{wasm_worst}, {median('wasm128', wasm_worst) / avx2[worst]:.2f} times AVX2's slowest.")
print(f"Medians of {rounds} rounds, ns per pixel of a 1920 x 1080 frame.")
EOF

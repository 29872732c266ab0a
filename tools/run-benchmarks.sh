#!/usr/bin/env bash
# Builds the benchmarks (Release, into build/bench) and prints every figure next to its reference
# measured in the same run, with the ratio and the target. Takes a few minutes; not part of the tests.
#   tools/run-benchmarks.sh                     every figure
#   taskset -c 12-14 tools/run-benchmarks.sh    the same, kept to three processors of a shared machine
# PELVANO_BUILD_JOBS limits the build's parallel jobs; PELVANO_BENCH_RUNS the start-up runs (10);
# PELVANO_BENCH_REPEATS the rounds of the rig's idle and music figures (3).
# PELVANO_RIG_FIGURES=music or start-up runs only that figure of the rig (for PelvanoRigBenchmarks alone).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# The desktop mixer that the panel's cost with music is compared with, and the protocol server
# it talks to on the rig's PipeWire session: for the benchmarks only.
PELVANO_PACKAGES=(pavucontrol pipewire-pulse)
pelvano_install_missing

folder="$PELVANO_ROOT/build/bench"
pelvano_build "$folder" Release

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

echo "== start-up, memory and idle cost (private Xvfb) =="
"$folder/bench/PelvanoStartupBenchmarks" "${PELVANO_BENCH_RUNS:-10}" 10 2>/dev/null | tee -a "$log"

echo "== in-process figures (Google Benchmark) =="
"$folder/bench/PelvanoBenchmarks" --benchmark_color=false 2>/dev/null | tee -a "$log"

echo "== the Linux machine on the tests' rig (ALSA cards, USB testbed, system bus, PipeWire) =="
"$folder/bench/PelvanoRigBenchmarks" "${PELVANO_BENCH_RUNS:-10}" 10 "${PELVANO_BENCH_REPEATS:-3}" 2>/dev/null | grep '^| ' | tee -a "$log"

echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc --all) processors ($(nproc) of them for this run), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "| figure | value | reference (same run) | ratio | target | result |"
echo "|---|---|---|---|---|---|"
grep '^| ' "$log"

#!/usr/bin/env bash
# Runs each libFuzzer target (clang, ASan + UBSan, JUCE included) and the panel's random sequences
# for as long, all from the ASan + UBSan build of the tests (build/clang-address-undefined, which
# the sanitized test run makes; built here when missing).
#   tools/run-fuzzers.sh [seconds per target]     default 30
# Each target starts from its corpus in tests/fuzz/corpus and adds what it finds to
# build/fuzz/corpus; a crash, or an input that takes over 10 s, leaves its input in
# build/fuzz/findings and fails the script. As many run at once as there are processors: each
# takes one, so each still gets its whole time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

seconds="${1:-30}"
output="$PELVANO_ROOT/build/fuzz"
targets=(PelvanoFuzzSettings PelvanoFuzzInstanceFrame PelvanoFuzzPropertyCalls PelvanoFuzzSimulatorProtocol)
corpora=(settings instance-frame property-calls simulator-protocol)

pelvano_sanitized_build address,undefined
pelvano_configure "$pelvano_folder" Debug "${pelvano_configure_args[@]}"
pelvano_build_targets "$pelvano_folder" Debug "${targets[@]}" PelvanoTests

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
mkdir -p "$output/findings"
names=()
pids=()

# run_beside <name> <command...>: starts the command with its output kept apart, once a processor is
# free (the ended ones are left to the final wait, which collects every exit status).
run_beside()
{
    local name="$1"
    shift
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
        sleep 0.5
    done
    names+=("$name")
    "$@" > "$logs/$name" 2>&1 &
    pids+=("$!")
}

for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    corpus="$output/corpus/${corpora[$i]}"
    mkdir -p "$corpus"
    run_beside "$target" "$pelvano_folder/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$output/findings/$target-" "$corpus" "$PELVANO_ROOT/tests/fuzz/corpus/${corpora[$i]}"
done

# The panel's seeded random sequences, with new seeds for as long: an in-process test that draws
# components, so it gets an X server of its own.
run_beside RandomSequences env PELVANO_RANDOM_SEQUENCE_SECONDS="$seconds" \
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
    "$pelvano_folder/tests/PelvanoTests" --gtest_filter='RandomSequences.*'

failed=0
for i in "${!names[@]}"; do
    wait "${pids[$i]}" || failed=1
    echo "== ${names[$i]} for ${seconds} s"
    cat "$logs/${names[$i]}"
done

exit "$failed"

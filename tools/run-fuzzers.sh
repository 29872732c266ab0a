#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan, JUCE included) in build/fuzz and runs each one,
# then the panel's random sequences for as long, from the ASan + UBSan build of the tests
# (build/address-undefined, which the sanitized test run makes).
#   tools/run-fuzzers.sh [seconds per target]     default 30
# Each target starts from its corpus in tests/fuzz/corpus and adds what it finds to
# build/fuzz/corpus; a crash, or an input that takes over 10 s, leaves its input in
# build/fuzz/findings and fails the script.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

seconds="${1:-30}"
folder="$PELVANO_ROOT/build/fuzz"
targets=(PelvanoFuzzSettings PelvanoFuzzInstanceFrame PelvanoFuzzPropertyCalls PelvanoFuzzSimulatorProtocol)
corpora=(settings instance-frame property-calls simulator-protocol)

if [ ! -f "$folder/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$PELVANO_ROOT" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DPELVANO_FUZZ=ON -DPELVANO_SANITIZE=address,undefined -DPELVANO_WERROR="${PELVANO_WERROR:-OFF}" >/dev/null
fi

cmake --build "$folder" -j "${PELVANO_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"

pelvano_sanitized_build address,undefined

mkdir -p "$folder/findings"
failed=0

for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    corpus="$folder/corpus/${corpora[$i]}"
    mkdir -p "$corpus"
    echo "== $target for ${seconds} s"
    "$folder/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$folder/findings/$target-" \
        "$corpus" "$PELVANO_ROOT/tests/fuzz/corpus/${corpora[$i]}" || failed=1
done

# The panel's seeded random sequences, with new seeds for as long: an in-process test that draws
# components, so it gets an X server of its own.
pelvano_configure "$pelvano_folder" Debug "${pelvano_configure_args[@]}"
pelvano_build_targets "$pelvano_folder" Debug PelvanoTests
echo "== panel random sequences for ${seconds} s"
PELVANO_RANDOM_SEQUENCE_SECONDS="$seconds" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
    "$pelvano_folder/tests/PelvanoTests" --gtest_filter='RandomSequences.*' || failed=1

exit "$failed"

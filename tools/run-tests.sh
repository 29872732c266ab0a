#!/usr/bin/env bash
# Builds and runs every test (installing what is missing), under an X server of its own.
#   tools/run-tests.sh                            the whole suite, debug build
#   tools/run-tests.sh --sanitize address,undefined   the whole suite under ASan and UBSan (clang), but the package
#   tools/run-tests.sh --sanitize thread          the threaded tests under TSan
#   tools/run-tests.sh --slow                     only the slow fault cases (label faults-slow),
#                                                 which the other runs leave out; combines with --sanitize
#   tools/run-tests.sh --with-slow                the run's tests and the slow fault cases beside them
# Further arguments go to ctest (for example -R SliderStereoGroup).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

sanitize=""
slow=""
build_targets=(all)
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize) sanitize="$2"; shift 2 ;;
        --slow) slow=only; shift ;;
        --with-slow) slow=with; shift ;;
        *) break ;;
    esac
done

pelvano_sanitized_build "$sanitize"
folder="$pelvano_folder"
case "$slow" in
    "") ctest_args=(-LE faults-slow) ;;
    only) ctest_args=(-L faults-slow) ;;
    with) ctest_args=() ;;
esac
case "$sanitize" in
    "") ;;
    thread)
        ctest_args+=(-L threaded)
        # Only the threaded tests' programs: a whole build under ThreadSanitizer takes twice as long.
        build_targets=(PelvanoThreadedTestPrograms)
        ;;
    *)
        # The package is a release build of its own, whatever this build is: the plain run checks it.
        case "$slow" in
            "") ctest_args=(-LE 'faults-slow|packaging') ;;
            with) ctest_args=(-LE packaging) ;;
        esac
        ;;
esac

pelvano_configure "$folder" Debug "${pelvano_configure_args[@]}"
pelvano_build_targets "$folder" Debug "${build_targets[@]}"

# The in-process tests draw components, so they get an X server too; end-to-end tests start their own.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
read -r display <&3
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT

# Two tests more than processors: most of a test's time is spent waiting for a panel, a rig or an
# X server, and the end-to-end ones reserve two places each, so on a small machine the extra places
# keep the processors busy; on a large one more would only load the timing-sensitive cases. A plain
# run takes eight at the least, as a package build reserves four (on two processors eight places
# ran the plain suite in about three quarters of the time four took). A sanitized build is several
# times slower, and there eight places on two processors starved the stress cases of their turn.
jobs=$(($(nproc) + 2))
[ -n "$sanitize" ] || [ "$jobs" -ge 8 ] || jobs=8
cd "$folder"
DISPLAY=":$display" ctest --output-on-failure -j "$jobs" "${ctest_args[@]}" "$@"

#!/usr/bin/env bash
# Shared by the run and test commands: installs what the build needs (only what is missing)
# and builds one configuration of the project. Source it, then call pelvano_build.
set -euo pipefail

PELVANO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PELVANO_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache clang-format
    juce-modules-source fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox xsettingsd
    libxcursor1 libxinerama1 libxrandr2 libxss1
    clang libclang-rt-14-dev
    dpkg-dev file desktop-file-utils appstream man-db lintian libglib2.0-bin git
    build-essential debhelper devscripts xauth
    pipewire pipewire-bin wireplumber libpipewire-0.3-dev libspa-0.2-dev
    libasound2-dev alsa-utils libudev-dev libsystemd-dev udev
    umockdev libumockdev-dev python3-dbusmock dbus
)

pelvano_install_missing()
{
    local missing=()
    for package in "${PELVANO_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done

    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# pelvano_configure <build folder> <build type> [extra cmake arguments...]
pelvano_configure()
{
    local folder="$1" type="$2"
    shift 2

    if [ ! -f "$folder/build.ninja" ]; then
        cmake -S "$PELVANO_ROOT" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    fi
}

# pelvano_sanitized_build <sanitizers>: sets pelvano_folder and pelvano_configure_args for the debug
# build under these sanitizers ("" for none) and exports their options. The sanitized test run and
# the fuzzers share the ASan + UBSan build: clang's, which has libFuzzer and compiles JUCE in half
# gcc's time (the plain, TSan and release builds stay gcc's).
pelvano_sanitized_build()
{
    local sanitize="$1"
    pelvano_folder="$PELVANO_ROOT/build/debug"
    pelvano_configure_args=(-DPELVANO_SANITIZE="$sanitize" -DPELVANO_WERROR="${PELVANO_WERROR:-OFF}")

    case "$sanitize" in
        "") ;;
        thread)
            pelvano_folder="$PELVANO_ROOT/build/tsan"
            export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PELVANO_ROOT/tests/sanitizers/tsan.supp"
            ;;
        *)
            pelvano_folder="$PELVANO_ROOT/build/clang-${sanitize//,/-}"
            # No test runs the benchmarks, and the plain build keeps them building.
            pelvano_configure_args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                                     -DPELVANO_FUZZ=ON -DPELVANO_BUILD_BENCHMARKS=OFF)
            export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
            export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
            export LSAN_OPTIONS="suppressions=$PELVANO_ROOT/tests/sanitizers/lsan.supp"
            ;;
    esac
}

# pelvano_build <build folder> <build type> [extra cmake arguments...]: every target
pelvano_build()
{
    pelvano_configure "$@"
    cmake --build "$1" -j "${PELVANO_BUILD_JOBS:-$(nproc)}"
}

# pelvano_build_targets <build folder> <build type> <target>...: only these targets and what they need
pelvano_build_targets()
{
    local folder="$1" type="$2"
    shift 2
    pelvano_configure "$folder" "$type"
    cmake --build "$folder" -j "${PELVANO_BUILD_JOBS:-$(nproc)}" --target "$@"
}

pelvano_install_missing

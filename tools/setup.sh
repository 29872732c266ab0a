#!/usr/bin/env bash
# Shared by the run and test commands: installs what the build needs (only what is missing)
# and builds one configuration of the project. Source it, then call pelvano_build.
set -euo pipefail

PELVANO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PELVANO_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache clang-format
    juce-modules-source fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-utils imagemagick
    clang libclang-rt-14-dev
    pipewire pipewire-bin wireplumber libpipewire-0.3-dev libspa-0.2-dev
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

# pelvano_build <build folder> <build type> [extra cmake arguments...]
pelvano_build()
{
    local folder="$1" type="$2"
    shift 2
    local jobs
    jobs="${PELVANO_BUILD_JOBS:-$(nproc)}"

    if [ ! -f "$folder/build.ninja" ]; then
        cmake -S "$PELVANO_ROOT" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    fi

    cmake --build "$folder" -j "$jobs"
}

pelvano_install_missing

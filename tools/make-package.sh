#!/usr/bin/env bash
# Builds the panel's Debian package (installing what is missing) from a Release build:
#   tools/make-package.sh      writes build/package/pelvano_<version>_<architecture>.deb
# Install it with: apt-get install ./build/package/pelvano_<version>_<architecture>.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

folder="$PELVANO_ROOT/build/release"
output="$PELVANO_ROOT/build/package"

pelvano_build_targets "$folder" Release Pelvano pelvano-hw PelvanoDesktopFiles
rm -rf "$output"
mkdir -p "$output"
cpack --config "$folder/CPackConfig.cmake" -B "$output" > "$output/cpack.log" 2>&1 || { cat "$output/cpack.log" >&2; exit 1; }
rm -rf "$output/_CPack_Packages" "$output/cpack.log"
ls "$output"/*.deb

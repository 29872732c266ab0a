#!/usr/bin/env bash
# Checks that every C++ file the repository tracks is formatted as .clang-format says; prints
# what differs and fails if anything does. `clang-format -i FILE` mends a file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$PELVANO_ROOT"

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "Every C++ file is formatted."

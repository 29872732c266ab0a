#!/usr/bin/env bash
# Builds the panel (installing what is missing) and runs it. Arguments go to the panel.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

pelvano_build "$PELVANO_ROOT/build/release" Release
exec "$PELVANO_ROOT/build/release/app/Pelvano_artefacts/Release/Pelvano" "$@"

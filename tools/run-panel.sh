#!/usr/bin/env bash
# Builds the panel (installing what is missing) and runs it on the simulated interface, which
# runs as a process of its own (pelvano-hw serve) so that other programs can change it.
# Arguments go to the panel.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# Only the two programs it runs, not the tests and benchmarks that the full build holds.
pelvano_build_targets "$PELVANO_ROOT/build/release" Release Pelvano pelvano-hw
hw="$PELVANO_ROOT/build/release/tools/pelvano-hw/pelvano-hw"

# The simulator outlives the panel: its state (volumes, rate, what is plugged) survives a restart.
if ! "$hw" status >/dev/null 2>&1; then
    setsid "$hw" serve >/dev/null 2>&1 < /dev/null &
    for _ in $(seq 50); do
        "$hw" status >/dev/null 2>&1 && break
        sleep 0.1
    done
fi

echo "The simulated Pelvano runs in the background; change it as another program would:"
echo "    $hw status | volume CH DB | rate HZ | mute on|off | unplug | plug | sleep | wake | signal tone|music|silence"
echo "It keeps running after the panel quits; end it with: $hw quit"
exec "$PELVANO_ROOT/build/release/app/Pelvano_artefacts/Release/Pelvano" "$@"

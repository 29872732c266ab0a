#!/usr/bin/env bash
# Shows the panel at full size on a private X server and saves what the screen shows there.
#   tools/take-screenshot.sh [output.png]      (default: docs/panel.png)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

output="${1:-$PELVANO_ROOT/docs/panel.png}"
pelvano_build_targets "$PELVANO_ROOT/build/release" Release Pelvano
binary="$PELVANO_ROOT/build/release/app/Pelvano_artefacts/Release/Pelvano"

scratch="$(mktemp -d)"
cleanup() { kill "${panel_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
read -r display <&3
export DISPLAY=":$display"

mkdir -p "$scratch/config/Pelvano" "$scratch/runtime"
chmod 700 "$scratch/runtime"
cat > "$scratch/config/Pelvano/Pelvano.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="WindowPosition" val="0 0 748 608"/></PROPERTIES>
XML

PELVANO_MACHINE=simulated HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" "$binary" >/dev/null 2>&1 &
panel_pid=$!

window=""
for _ in $(seq 100); do
    window="$(xdotool search --name '^Pelvano v' 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the panel's window did not appear" >&2; exit 1; }

sleep 1
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "$output"

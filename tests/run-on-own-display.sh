#!/bin/bash
# Runs one in-process test on an X server of its own. Tests run in parallel on one shared display
# take the keyboard focus from each other, and JUCE closes an open menu as soon as its process
# loses the focus: the menu bar's cases then failed under load.
set -euo pipefail

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
read -r display <&3

DISPLAY=":$display" "$@"

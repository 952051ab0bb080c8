#!/bin/sh
# Drives the arranzo window with the keyboard alone, as a person without a mouse would: organizes
# by purpose (Ctrl+O, then Return to let it look the apps up on the App Store), tabs back and forth to the preview (the keys start on it; Shift+Tab leaves
# it for the header's button, Tab comes back and shows the ring), picks up the second page's first app (Page Down,
# Space), carries it past the full third page to the fourth (Page Down twice) and drops it (Space), applies (Ctrl+Return,
# Return), closes the result card (Escape) and quits (Ctrl+Q). A screenshot of each step goes to
# the artifacts folder; the script fails when the program is still running after Ctrl+Q.
#   keyboard-only.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
start_arranzo "$arranzo"
shot 1-read
step ctrl+o 2a-question
step Return 2-organized
xdotool key --window "$window" shift+Tab
sleep 0.5
step Tab 3-ring
step Next 4-second-page
step space 5-picked-up
step Next 6-carried
step Next 6b-carried-further
step space 7-dropped
step ctrl+Return 8-confirm
step Return 9-result
step Escape 10-closed
quit_arranzo

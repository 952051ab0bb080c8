#!/bin/sh
# After an app was moved by hand and applied: starts arranzo again, organizes by purpose (Ctrl+O;
# the App Store answer is remembered), shows the fourth page (Shift+Tab and Tab to the preview,
# Page Down three times), applies (Ctrl+Return, Return), closes the result card (Escape) and
# quits (Ctrl+Q). A screenshot of each step goes to the artifacts folder.
#   organize-again.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
start_arranzo "$arranzo"
shot 1-read
step ctrl+o 2-organized
xdotool key --window "$window" shift+Tab
sleep 0.5
step Tab 3-ring
step Next 4-second-page
step Next 5-third-page
step Next 6-fourth-page
step ctrl+Return 7-confirm
step Return 8-result
step Escape 9-closed
quit_arranzo

#!/bin/sh
# Tries Arranzo without an iPhone, with no phone daemon, in a virtual display the size of a
# laptop's screen (1366 × 768): the searching screen's "Try the Demo iPhone" (reached with Tab,
# pressed with Space) starts the demo iPhone; it is organized by purpose (Ctrl+O: no App Store
# question, its genres come with it), applied (Ctrl+Return, Return), the result closed (Escape)
# and the program quit. A screenshot of each step goes to the artifacts.
#   demo.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
ARRANZO_WAIT_STILL=0 ARRANZO_SETTLE_SECONDS=2
start_arranzo "$arranzo"
fill_laptop_screen
shot 1-searching
xdotool key --window "$window" Tab
sleep 0.5
shot 2-demo-button
xdotool key --window "$window" space
sleep 3
wait_until_still
shot 3-demo
step ctrl+o 4-organized
step ctrl+Return 5-confirm
xdotool key --window "$window" Return
sleep 3
wait_until_still
shot 6-result
step Escape 7-closed
quit_arranzo

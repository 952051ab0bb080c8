#!/bin/sh
# Copies a layout to two other iPhones, three simulated phones connected, in a virtual display of
# 1366 × 768: the first phone chosen (Space), sorted A–Z (Ctrl+Alt+O), then iPhone → Copy to
# Other iPhones… from the keyboard (Alt+I, four up from the bottom, Return), both phones left
# checked and copied (Return), the result card closed (Escape) and the program quit. A
# screenshot of each step, both cards among them, goes to the artifacts.
#   copy.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
ARRANZO_WAIT_STILL=0 ARRANZO_SETTLE_SECONDS=2
start_arranzo "$arranzo"
fill_laptop_screen
shot 1-choosing
xdotool key --window "$window" space
sleep 3
wait_until_still
shot 2-read
step ctrl+alt+o 3-sorted
xdotool key --window "$window" alt+i
sleep 0.5
for _ in 1 2 3 4; do xdotool key --window "$window" Up; sleep 0.1; done
shot 4-menu
xdotool key --window "$window" Return
sleep 2
wait_until_still
shot 5-copy-card
xdotool key --window "$window" Return
sleep 4
wait_until_still
shot 6-copy-result
step Escape 7-closed
quit_arranzo

#!/bin/sh
# Drives the App Library with the keyboard and the mouse on the demo phone, the window filling a
# 1366 × 768 screen: View → App Library (Ctrl+L), "yelp" typed into its search field, Yelp (the
# one app left in the list) dragged onto page 1's empty rows in the phone view, applied
# (Ctrl+Return, Return), the result card closed and the program quit. The places are the
# window's own at that size: the panel 272 pixels wide at the right edge, its first row 205
# pixels down; the phone centred in the rest, its first page's fifth row 460 pixels down.
# A screenshot of each step goes to the artifacts.
#   app-library.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
start_arranzo "$arranzo"
fill_laptop_screen
wait_until_still
step ctrl+l 1-library
xdotool type --window "$window" --delay 80 yelp
sleep 0.5; wait_until_still
shot 2-searched
eval "$(xdotool getwindowgeometry --shell "$window")"
from_x=$((X + WIDTH - 272 + 70)) from_y=$((Y + 205))
to_x=$((X + (WIDTH - 272) / 2)) to_y=$((Y + 460))
xdotool mousemove "$from_x" "$from_y" mousedown 1
for k in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((from_x + (to_x - from_x) * k / 10)) $((from_y + (to_y - from_y) * k / 10))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 0.5; wait_until_still
shot 3-dropped
step ctrl+Return 4-confirm
step Return 5-result
step Escape 6-closed
quit_arranzo

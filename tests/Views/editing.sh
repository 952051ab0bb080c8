#!/bin/sh
# Drives the arranzo window inside a virtual display as a new user would: drags an app to
# another place on the first page, takes it back with Ctrl+Z, then finds an app with Ctrl+F
# and goes to the next match with Return. A screenshot of each step goes to the artifacts.
#   editing.sh ARRANZO ARTIFACTS FROM_X FROM_Y TO_X TO_Y QUERY
set -eu
arranzo=$1 artifacts=$2 fx=$3 fy=$4 tx=$5 ty=$6 query=$7
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
start_arranzo "$arranzo"
shot 1-read

# Press on the app, move past the drag distance in small steps, let go at the other place.
xdotool mousemove --window "$window" "$fx" "$fy" mousedown 1
sleep 0.2
for step in 1 2 3 4 5 6 7 8 9 10 11 12; do
  xdotool mousemove --window "$window" $((fx + (tx - fx) * step / 12)) $((fy + (ty - fy) * step / 12))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
wait_for_change 1-read
shot 2-dragged
xdotool key --window "$window" ctrl+z
wait_for_change 2-dragged
shot 3-undone

xdotool key --window "$window" ctrl+f
sleep 0.5
xdotool type --window "$window" --delay 60 "$query"
wait_for_change 3-undone
sleep 0.5                            # the last letters of the name
shot 4-found
xdotool key --window "$window" Return
sleep 1
shot 5-next

#!/bin/sh
# Opens arranzo on the virtual screen and keeps the window's geometry: as opened, after it is
# moved and resized, and as it opens again after Ctrl+Q. Screenshots of the first and second
# openings go to the artifacts.
#   window-place.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
# The window's inside on the screen as X,Y,WIDTH,HEIGHT lines (absolute: under a window manager
# the window sits in its frame).
geometry() {
  [ -n "$window" ] || { echo "no window"; exit 1; }
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "X=" $4} /Absolute upper-left Y/ {print "Y=" $4}
                                 /^ *Width:/ {print "WIDTH=" $2} /^ *Height:/ {print "HEIGHT=" $2}' > "$artifacts/$1.geometry"
}
start_arranzo "$arranzo"
shot first
geometry first
xdotool windowsize --sync "$window" 640 740 windowmove --sync "$window" 300 8
wait_until_still
geometry moved
quit_arranzo
start_arranzo "$arranzo"
shot second
geometry second
quit_arranzo

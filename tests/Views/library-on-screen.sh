#!/bin/sh
# Opens the App Library (Ctrl+L) from All Pages with the window at several places across the
# virtual screen, and keeps the window's geometry after each opening (N.geometry, a screenshot
# of each): the window must stay on the screen.
#   library-on-screen.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "X=" $4} /Absolute upper-left Y/ {print "Y=" $4}
                                 /^ *Width:/ {print "WIDTH=" $2} /^ *Height:/ {print "HEIGHT=" $2}' > "$artifacts/$1.geometry"
}
start_arranzo "$arranzo"
xdotool key --window "$window" ctrl+2
sleep 1
for x in 0 200 379 426; do
  xdotool windowsize --sync "$window" 940 700 windowmove --sync "$window" "$x" 0
  sleep 0.5
  xdotool key --window "$window" ctrl+l
  sleep 1.2
  shot "at-$x"
  geometry "at-$x"
  xdotool key --window "$window" ctrl+l
  sleep 0.5
done

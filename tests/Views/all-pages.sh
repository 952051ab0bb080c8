#!/bin/sh
# Drives All Pages with the mouse on the demo phone, the window filling a 1366 × 1024 screen, so
# that the second row of pages shows whole:
# View → All Pages (Ctrl+2); Gmail, Trello and Todoist (page 2's first row) selected with a click
# and two Ctrl+clicks and dragged onto "Page 6"; page 1 dragged by its number onto page 2; that
# taken back (Ctrl+Z); applied (Ctrl+Return, Return); the result card closed and the program quit.
# The places are the view's own: 4 pages to a row at scale 0.72, its corner 81 pixels below the
# window's top (the menu bar and the header). A screenshot of each step goes to the artifacts.
#   all-pages.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
start_arranzo "$arranzo"
xdotool windowmove --sync "$window" 0 0 2>/dev/null || true
xdotool windowsize --sync "$window" 1366 1024 2>/dev/null || true
sleep 1
step ctrl+2 1-all-pages
eval "$(xdotool getwindowgeometry --shell "$window")"
# A point of the view, given in its points (scale 0.72), on the screen.
at() { echo "$((X + $1 * 72 / 100)) $((Y + 81 + $2 * 72 / 100))"; }
# Page P's origin in points: 4 to a row, 421 apart across, 658 down; its number 30 above it.
page_x() { echo $((20 + (($1 - 1) % 4) * 421)); }
page_y() { echo $((50 + (($1 - 1) / 4) * 658)); }
# The icon at ROW, COLUMN of page P.
icon() { at $(($(page_x "$1") + 22 + $3 * 8725 / 100 + 44)) $(($(page_y "$1") + 12 + $2 * 96 + 38)); }
number() { at $(($(page_x "$1") + 60)) $(($(page_y "$1") - 15)); }
drag() {  # FROM_X FROM_Y TO_X TO_Y
  xdotool mousemove "$1" "$2" mousedown 1
  for k in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * k / 8)) $(($2 + ($4 - $2) * k / 8))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
}
xdotool mousemove $(icon 2 0 1) click 1
xdotool keydown ctrl mousemove $(icon 2 0 2) click 1 mousemove $(icon 2 0 3) click 1 keyup ctrl
sleep 0.5; wait_until_still
shot 2-selected
drag $(icon 2 0 1) $(number 6)
sleep 0.5; wait_until_still
shot 3-dragged
drag $(number 1) $(icon 2 2 1)
sleep 0.5; wait_until_still
shot 4-pages-moved
step ctrl+z 5-undone
step ctrl+Return 6-confirm
step Return 7-result
step Escape 8-closed
quit_arranzo

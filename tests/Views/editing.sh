#!/bin/sh
# Drives the arranzo window inside a virtual display as a new user would: drags an app to
# another place on the first page, takes it back with Ctrl+Z, then finds an app with Ctrl+F
# and goes to the next match with Return. A screenshot of each step goes to the artifacts.
#   editing.sh ARRANZO ARTIFACTS FROM_X FROM_Y TO_X TO_Y QUERY
set -eu
arranzo=$1 artifacts=$2 fx=$3 fy=$4 tx=$5 ty=$6 query=$7
mkdir -p "$artifacts"
shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/$1.png"; }

"$arranzo" > "$artifacts/arranzo.log" 2>&1 &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT

window=
for _ in $(seq 1 100); do
  window=$(xdotool search --name '^Arranzo$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; exit 1; }
sleep 6                              # the phone is found, read, and its icons drawn
xdotool windowfocus --sync "$window" 2>/dev/null || true
shot 1-read

# Press on the app, move past the drag distance in small steps, let go at the other place.
xdotool mousemove --window "$window" "$fx" "$fy" mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10 11 12; do
  xdotool mousemove --window "$window" $((fx + (tx - fx) * step / 12)) $((fy + (ty - fy) * step / 12))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 1.5
shot 2-dragged
xdotool key --window "$window" ctrl+z
sleep 1
shot 3-undone

xdotool key --window "$window" ctrl+f
sleep 0.5
xdotool type --window "$window" --delay 60 "$query"
sleep 1
shot 4-found
xdotool key --window "$window" Return
sleep 1
shot 5-next

#!/bin/sh
# Drives the arranzo window as a person would, inside a virtual display: waits for the phone,
# organizes by purpose (Ctrl+O), asks to apply (Ctrl+Return), confirms (Return), and keeps a
# screenshot of each step in the artifacts folder. Run by the end-to-end test under xvfb-run.
#   end-to-end.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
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
sleep 4                              # the phone is found, read, and its icons drawn
xdotool windowfocus --sync "$window" 2>/dev/null || true
shot 1-read
xdotool key --window "$window" ctrl+o
sleep 4                              # the genres, the classification, the pending summary
shot 2-organized
xdotool key --window "$window" ctrl+Return
sleep 1
shot 3-confirm
xdotool key --window "$window" Return
sleep 5                              # backed up, written, read back
shot 4-result

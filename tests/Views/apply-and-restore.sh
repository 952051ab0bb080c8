#!/bin/sh
# Drives the arranzo window as a person would, inside a virtual display: organizes by purpose
# (Ctrl+O, Return for the App Store), applies (Ctrl+Return, Return), closes the result (Escape),
# then opens Restore from Backup (the header's button), restores the newest backup (Return,
# Return) and keeps a screenshot of each step in the artifacts folder.
#   apply-and-restore.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
start_arranzo "$arranzo"
shot 1-read
xdotool key --window "$window" ctrl+o
sleep 1
xdotool key --window "$window" Return
sleep 4                              # the genres, the classification, the pending summary
shot 2-organized
xdotool key --window "$window" ctrl+Return
sleep 1
xdotool key --window "$window" Return
sleep 5                              # backed up, written, read back
shot 3-applied
xdotool key --window "$window" Escape
sleep 1
# The header's button stands at the window's top right.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 100)) 47 click 1
sleep 1.5
shot 4-backups
xdotool key --window "$window" Return
sleep 1
shot 5-confirm
xdotool key --window "$window" Return
sleep 5                              # backed up, written, read back
shot 6-restored

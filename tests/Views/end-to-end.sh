#!/bin/sh
# Drives the arranzo window as a person would, inside a virtual display: waits for the phone,
# organizes by purpose (Ctrl+O), lets it look the apps up on the App Store (Return), asks to apply (Ctrl+Return), confirms (Return), and keeps a
# screenshot of each step in the artifacts folder. Run by the end-to-end test under xvfb-run.
#   end-to-end.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
start_arranzo "$arranzo"
shot 1-read
xdotool key --window "$window" ctrl+o
sleep 1
shot 1b-question
xdotool key --window "$window" Return
sleep 4                              # the genres, the classification, the pending summary
shot 2-organized
xdotool key --window "$window" ctrl+Return
sleep 1
shot 3-confirm
xdotool key --window "$window" Return
sleep 5                              # backed up, written, read back
shot 4-result

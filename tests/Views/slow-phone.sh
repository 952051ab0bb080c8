#!/bin/sh
# Drives the arranzo window on a phone that does not trust the computer yet (or is locked), shows writes late
# and closes idle connections: its screen, then (once the test has tapped Trust or unlocked the
# simulated phone) the Home Screen without a key pressed, then a pause, Sort A–Z, another pause
# and an apply with its result. Run by the end-to-end test under xvfb-run.
#   slow-phone.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
ARRANZO_SETTLE_SECONDS=2 start_arranzo "$arranzo"
shot 1-untrusted
touch "$artifacts/untrusted-shown"
for _ in $(seq 1 300); do [ -e "$artifacts/trusted" ] && break; sleep 0.1; done
wait_for_change 1-untrusted
sleep 3                              # the icons
shot 2-read
sleep 5                              # idle longer than the phone keeps a connection
xdotool key --window "$window" ctrl+alt+o
sleep 3
shot 3-sorted
sleep 5
xdotool key --window "$window" ctrl+Return
sleep 1
xdotool key --window "$window" Return
sleep 9                              # backed up, written, shown 0.8 s later, read back
shot 4-result

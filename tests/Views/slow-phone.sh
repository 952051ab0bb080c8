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
wait_until_still                     # the layout and its icons
shot 2-read
sleep 5                              # idle longer than the phone keeps a connection
# Each key waits for the screen to answer the one before: a loaded machine draws late.
xdotool windowfocus --sync "$window" 2>/dev/null || true  # the screen it had focus on was replaced
xdotool key --window "$window" ctrl+alt+o
wait_for_change 2-read
wait_until_still
shot 3-sorted
sleep 5                              # idle again before the write
xdotool key --window "$window" ctrl+Return
wait_for_change 3-sorted
shot 3-confirm
xdotool key --window "$window" Return
wait_for_change 3-confirm
sleep 3                              # backed up, written, shown 0.8 s later, read back,
wait_until_still                     # while the progress bar moves
shot 4-result

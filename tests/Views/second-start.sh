#!/bin/sh
# Starts arranzo, then starts it again: the second start must bring the first window forward
# and end by itself, leaving one window. Keeps the second start's exit status and the number of
# windows (second-start.result) and a screenshot.
#   second-start.sh ARRANZO ARTIFACTS
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
start_arranzo "$arranzo"
status=0
timeout 15 "$arranzo" >> "$artifacts/second.log" 2>&1 || status=$?
sleep 1
windows=$(xdotool search --onlyvisible --name '^Arranzo$' | wc -l)
shot after-second-start
kill -0 "$app"  # the first is still running
echo "STATUS=$status" > "$artifacts/second-start.result"
echo "WINDOWS=$windows" >> "$artifacts/second-start.result"

#!/bin/sh
# Reads the arranzo window over AT-SPI as a screen reader does, and uses its controls from the
# keyboard: the roles of the preview's controls; Restore from Backup and Organize focused as a
# screen reader's user focuses them, then pressed with Return; the Organize menu's rows.
# Keeps each reading (NAME.roles) and a screenshot of each step in the artifacts folder.
#   accessible-controls.sh ARRANZO ARTIFACTS      (inside dbus-run-session, with ARRANZO_SCREEN_TEXTS=1)
set -eu
arranzo=$1 artifacts=$2
mkdir -p "$artifacts"
. "$(dirname "$0")/drive-window.sh"
reader="$(dirname "$0")/screen-texts.py"
start_arranzo "$arranzo"
shot 1-preview
"$reader" --roles > "$artifacts/1-preview.roles"
"$reader" --focus "Restore from Backup"
xdotool key Return
sleep 1.5
shot 2-backups
"$reader" --roles > "$artifacts/2-backups.roles"
xdotool key Escape
sleep 1
"$reader" --focus "Organize"
xdotool key Return
sleep 1.5
shot 3-organize-menu
"$reader" --roles > "$artifacts/3-organize-menu.roles"

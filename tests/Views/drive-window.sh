# Shared by the scripts that drive the arranzo window in a virtual display (sourced, not run):
# `shot NAME` keeps a screenshot in $artifacts; `start_arranzo PROGRAM` starts it, waits for its
# window (in $window) and for the phone to be read and drawn (with ARRANZO_WAIT_STILL=0, only for
# ARRANZO_SETTLE_SECONDS: a screen with a spinner is never still), and stops it when the script ends;
# `wait_until_still` and `wait_for_change NAME` wait for the screen; `step KEY NAME` presses a key
# and keeps the screen's answer; `fill_laptop_screen` puts the window in the corner at 1366 × 768;
# `quit_arranzo` presses Ctrl+Q and fails the script when the
# program is still running 5 s later. With ARRANZO_SCREEN_TEXTS=1 (inside dbus-run-session), each
# screenshot NAME also keeps NAME.txt: every text on screen, as a screen reader reads it.

# One client stays connected all along: the display resets when its last client leaves, and a
# program opened again in that moment cannot connect to it.
xev -root > /dev/null 2>&1 &
display_holder=$!
app=
trap 'kill $app $display_holder 2>/dev/null || true' EXIT

shot() {
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/$1.png"
  if [ "${ARRANZO_SCREEN_TEXTS:-0}" = 1 ]; then
    "$(dirname "$0")/screen-texts.py" > "$artifacts/$1.txt" || echo "no texts read for $1" >&2
  fi
}

if [ "${ARRANZO_SCREEN_TEXTS:-0}" = 1 ]; then
  # The accessibility bus of this session, which the program and the reader both join.
  /usr/libexec/at-spi-bus-launcher --launch-immediately > /dev/null 2>&1 &
  accessibility_bus=$!
  trap 'kill $app $display_holder $accessibility_bus 2>/dev/null || true' EXIT
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  sleep 1
fi

start_arranzo() {
  # Appended: a script that opens the program twice keeps what both said.
  "$1" >> "$artifacts/arranzo.log" 2>&1 &
  app=$!
  window=
  # Up to 30 s: a program built with the sanitizers starts slowly on a busy machine.
  for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^Arranzo$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window"; exit 1; }
  # The phone is found, read, and its icons drawn: at least this long, then until the screen
  # stays the same for most of a second (at most 20 s more).
  sleep "${ARRANZO_SETTLE_SECONDS:-4}"
  [ "${ARRANZO_WAIT_STILL:-1}" = 0 ] || wait_until_still
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

fill_laptop_screen() {
  xdotool windowmove --sync "$window" 0 0 2>/dev/null || true
  xdotool windowsize --sync "$window" 1366 768 2>/dev/null || true
  sleep 1
}

# Waits until the screen stays the same for most of a second (at most 20 s).
wait_until_still() {
  for _ in $(seq 1 25); do
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/.before.png"
    sleep 0.8
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/.after.png"
    cmp -s "$artifacts/.before.png" "$artifacts/.after.png" && break
  done
  rm -f "$artifacts/.before.png" "$artifacts/.after.png"
}

# Waits (up to 8 s) until the screen differs from the screenshot NAME, then half a second more
# for animations to end: a loaded machine takes longer to draw than a fixed pause allows.
wait_for_change() {
  for _ in $(seq 1 80); do
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$artifacts/.now.png"
    cmp -s "$artifacts/.now.png" "$artifacts/$1.png" || break
    sleep 0.1
  done
  rm -f "$artifacts/.now.png"
  sleep 0.5
}

# Presses KEY, waits for the screen to answer and keeps a screenshot NAME.
step() {
  previous=$(ls "$artifacts" | grep '\.png$' | sort | tail -n 1)
  xdotool key --window "$window" "$1"
  wait_for_change "${previous%.png}"
  wait_until_still
  shot "$2"
}

quit_arranzo() {
  xdotool key --window "$window" ctrl+q 2>/dev/null || true  # the window may be gone before the keys are let go
  for _ in $(seq 1 50); do
    if ! kill -0 "$app" 2>/dev/null; then
      # When the window went before xdotool let go of the keys, the display still holds Ctrl and Q
      # down and repeats them: the program opened next would take them and quit.
      xdotool keyup ctrl+q 2>/dev/null || true
      # The display may not have dropped the window yet; a program started next must not find it.
      for _ in $(seq 1 50); do
        xwininfo -id "$window" > /dev/null 2>&1 || return 0
        sleep 0.1
      done
      echo "the window outlived the program"
      exit 1
    fi
    sleep 0.1
  done
  echo "still running after Ctrl+Q"
  exit 1
}

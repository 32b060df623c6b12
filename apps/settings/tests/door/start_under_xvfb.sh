#!/usr/bin/env bash
# The real window under Xvfb on a machine without a session bus: no bus address, so the D-Bus
# library could only start one through the X display. Thirty starts in a row each show the window
# and close with Ctrl+Q; a busy machine, where a start under the sanitizers may take half a minute,
# runs as many as fit in two and a half minutes and five at least, so the run stays well within the
# test's limit. The server is never reset between them: a start that connects while it resets after
# the last client left would find no display.
# Usage: start_under_xvfb.sh path/to/orvo-settings
set -euo pipefail
app=$1
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "needs $tool (scripts/bootstrap installs it)"; exit 1; }; done

work=$(mktemp -d)
fifo="$work/display"; mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
read -r -t 20 display <"$fifo" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$display"
unset DBUS_SESSION_BUS_ADDRESS ORVO_UI_BACKEND
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

started=0
for start in $(seq 30); do
  if [ "$start" -gt 5 ] && [ "$SECONDS" -ge 150 ]; then break; fi
  "$app" 2>>"$work/app.log" &
  pid=$!
  win=""
  # Generous: a start under the sanitizers takes a second or two; a hang takes until the bound.
  for _ in $(seq 300); do
    win=$(timeout 2 xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.05
  done
  if [ -z "$win" ]; then echo "start $start: no window appeared"; kill -9 "$pid" 2>/dev/null || true; cat "$work/app.log"; exit 1; fi
  timeout 10 xdotool mousemove --window "$win" 200 200
  timeout 10 xdotool key ctrl+q
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then echo "start $start: Ctrl+Q did not close the window"; kill -9 "$pid"; exit 1; fi
  status=0; wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "start $start: exit status $status"; cat "$work/app.log"; exit 1; }
  started=$start
done
echo "$started starts in a row without a session bus each showed the window"

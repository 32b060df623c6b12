#!/usr/bin/env bash
# Renders each of the 22 pages offscreen at 1280x800 into OUT/<section>.png, so that two builds can
# be compared picture by picture (cmp, or `compare -metric AE` to count differing pixels). Each page
# gets a fresh home, is opened through the outside door and is left to settle before the picture is
# taken. The clock and the uptime change between runs; everything else should not.
# Usage: bench/render_pages.sh path/to/orvo-settings OUT [settle_seconds]
# (the client orvo-settings-actions is taken from beside the application, or from
# $ORVO_SETTINGS_ACTIONS)
set -euo pipefail
app=$(realpath "$1")
out=$2
settle=${3:-1.5}
client=${ORVO_SETTINGS_ACTIONS:-"$(dirname "$app")/orvo-settings-actions"}
[ -x "$client" ] || { echo "needs $client beside the application"; exit 1; }
mkdir -p "$out"
out=$(realpath "$out")

sections=(network bluetooth devices_sync sound displays mouse_keyboard keyboard_shortcuts time_date users printers
          power appearance accessibility notifications default-apps storage external_accounts agent_models
          region_formats permissions updates about)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
for section in "${sections[@]}"; do
  home="$work/$section"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.state" XDG_RUNTIME_DIR="$home/run" \
    ORVO_UI_BACKEND=offscreen ORVO_UI_PNG="$out/$section.png" "$app" 2>"$work/$section.log" &
  pid=$!
  opened=0
  for _ in $(seq 100); do
    if HOME="$home" XDG_RUNTIME_DIR="$home/run" "$client" invoke "settings.section:$section" open \
      >/dev/null 2>&1; then
      opened=1
      break
    fi
    sleep 0.1
  done
  sleep "$settle"
  kill -TERM "$pid"
  wait "$pid" || true
  [ "$opened" = 1 ] || echo "$section: could not open the page (see $work/$section.log)" >&2
  echo "$section: $out/$section.png"
done

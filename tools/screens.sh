#!/usr/bin/env bash
# Runs one program (a picture tool) on a virtual X screen of a given size, with or without a window manager,
# and ends the screen after it:
#
#   tools/screens.sh WIDTHxHEIGHT [openbox] -- COMMAND [ARGUMENTS...]
#
# for example, in a scratch directory:
#
#   tools/screens.sh 1280x800 openbox -- build/tools/placement_screenshots clampdeck pictures
#
# Needs Xvfb (Debian xvfb) and, for a window manager, openbox; xprop (x11-utils) tells when the manager runs.
# Neither is needed to build or test the programs.
set -euo pipefail

usage() {
  echo "usage: $0 WIDTHxHEIGHT [openbox] -- COMMAND [ARGUMENTS...]" >&2
  exit 2
}

[ $# -ge 3 ] || usage
size=$1
shift
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || usage
manager=""
if [ "$1" != "--" ]; then
  manager=$1
  shift
fi
[ "${1:-}" = "--" ] || usage
shift
[ $# -ge 1 ] || usage

scratch=$(mktemp -d)
xvfb_pid=""
manager_pid=""
cleanup() {
  [ -n "$manager_pid" ] && kill "$manager_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The server writes its display number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

case "$manager" in
  "") ;;
  openbox)
    openbox --sm-disable >"$scratch/manager.log" 2>&1 &
    manager_pid=$!
    # Running once it announces itself on the root window.
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
    ;;
  *)
    echo "unknown window manager: $manager (openbox, or none)" >&2
    exit 2
    ;;
esac

echo "screen $size on $DISPLAY, window manager: ${manager:-none}"
"$@"

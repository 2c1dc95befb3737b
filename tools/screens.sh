#!/usr/bin/env bash
# Runs one program (a picture tool) on a virtual X screen of a given size, with or without a window manager,
# and ends the screen after it:
#
#   tools/screens.sh WIDTHxHEIGHT [MANAGER] -- COMMAND [ARGUMENTS...]
#
# MANAGER is one of openbox, metacity, xfwm4, icewm, fluxbox (each its Debian package of that name), or
# none. The command runs in the directory the script was started in, for example in a scratch directory:
#
#   tools/screens.sh 1280x800 openbox -- build/tools/placement_screenshots clampdeck pictures
#
# Needs Xvfb (Debian xvfb) and the manager chosen; xprop (x11-utils) tells when the manager runs. None of
# them is needed to build or test the programs.
set -euo pipefail

usage() {
  echo "usage: $0 WIDTHxHEIGHT [none|openbox|metacity|xfwm4|icewm|fluxbox] -- COMMAND [ARGUMENTS...]" >&2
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

# Each manager alone, with nothing of a desktop session around it (no session manager, no compositor).
case "$manager" in
  "" | none) manager="" ;;
  openbox) start=(openbox --sm-disable) ;;
  metacity) start=(metacity --sm-disable --no-composite) ;;
  xfwm4) start=(xfwm4 --compositor=off --sm-client-disable) ;;
  icewm) start=(icewm) ;;
  fluxbox) start=(fluxbox) ;;
  *)
    echo "unknown window manager: $manager (openbox, metacity, xfwm4, icewm, fluxbox or none)" >&2
    exit 2
    ;;
esac
if [ -n "$manager" ]; then
  command -v "${start[0]}" >/dev/null || { echo "$manager is not installed" >&2; exit 1; }
  # Its settings and caches in the scratch directory, not in the user's home.
  HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
    dbus-run-session -- "${start[@]}" >"$scratch/manager.log" 2>&1 &
  manager_pid=$!
  # Running once it announces itself on the root window.
  running=""
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      running=yes
      break
    fi
    sleep 0.1
  done
  [ -n "$running" ] || { echo "$manager did not start:" >&2; cat "$scratch/manager.log" >&2; exit 1; }
  # Its panels take their room a moment after it announces itself.
  sleep 1
fi

echo "screen $size on $DISPLAY, window manager: ${manager:-none}"
"$@"

#!/usr/bin/env bash
# The table of where the two programs' windows land: both picture steps of build/tools/placement_screenshots
# on each screen size under each window manager (tools/screens.sh), and for each what share of the parts a
# user needs lies under other windows (or off the screen), as the X server stacks the real frames:
#
#   tools/placement_table.sh [BUILD_DIR [OUTDIR]]
#
# BUILD_DIR defaults to ./build, OUTDIR (the screenshots and each run's whole print) to a new scratch
# directory, named at the end. SCREENS and MANAGERS choose other rows, e.g.
#   SCREENS="1280x800" MANAGERS="none metacity" tools/placement_table.sh
# Needs Xvfb, xprop, xdotool and the managers named (Debian xvfb, x11-utils, xdotool, openbox, metacity,
# xfwm4, icewm).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
tool="$build/tools/placement_screenshots"
[ -x "$tool" ] || { echo "no $tool: cmake --build $build --target placement_screenshots" >&2; exit 1; }
out=${2:-$(mktemp -d /tmp/placement_table.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
screens=${SCREENS:-"1280x800 1366x768 1920x1080"}
managers=${MANAGERS:-"none openbox metacity xfwm4 icewm"}

# The columns: a step of the tool and a part it measures, with a short heading.
columns=(
  "clampdeck|start|run row|start:run"
  "clampdeck|start|wizard buttons|start:wiz"
  "clampdeck|F9|wizard buttons|F9:wiz"
  "clampdeck|Ctrl+O|wizard buttons|^O:wiz"
  "clampdeck|Ctrl+V|Clampdeck menus|^V:menus"
  "clampdeck|Ctrl+V|run row|^V:run"
  "clampdeck|Ctrl+V|wizard buttons|^V:wiz"
  "clampdeck|Ctrl+V|wizard status|^V:status"
  "clampdeck|Ctrl+V|list of files|^V:list"
  "clampdeck|Ctrl+V|list over Tracedeck's charts|^V:list/chart"
  "clampdeck|estimations|wizard buttons|est:wiz"
  "tracedeck|start|list of files|td:list"
  "tracedeck|start|Mode and Meanders|td:mode"
  "tracedeck|start|list over the charts|td:list/chart"
  "tracedeck|click|list of files|click:list"
  "tracedeck|F-I, Statistics|F-I curves|F-I"
  "tracedeck|all|warnings|all:warn"
  "tracedeck|all|list of files|all:list"
)

printf "%-10s %-9s" screen manager
for c in "${columns[@]}"; do printf " %12s" "${c##*|}"; done
printf "\n"
for screen in $screens; do
  for manager in $managers; do
    for program in clampdeck tracedeck; do
      dir="$out/$screen-$manager/$program"
      mkdir -p "$dir/run"
      if [ "$program" = tracedeck ]; then
        # Tracedeck in the cell directory Clampdeck made, with its list of recordings.
        cell=$(find "$out/$screen-$manager/clampdeck/run" -mindepth 2 -maxdepth 2 -type d -name 'Cell_*' | head -n1)
        [ -n "$cell" ] && cd "$cell" || cd "$dir/run"
      else
        cd "$dir/run"
      fi
      timeout 300 "$here/screens.sh" "$screen" "$manager" -- "$tool" "$program" "$dir" >"$dir/print.txt" 2>&1 || true
    done
    printf "%-10s %-9s" "$screen" "$manager"
    for c in "${columns[@]}"; do
      IFS='|' read -r program step part _ <<<"$c"
      value=$(grep -F "covered $step | $part | " "$out/$screen-$manager/$program/print.txt" | tail -n1 |
        sed 's/.* | //')
      printf " %12s" "${value:--}"
    done
    printf "\n"
  done
done
echo "screenshots and prints: $out"

#!/usr/bin/env bash
# The table of what a user sees of the two programs' windows: both picture steps of
# build/tools/placement_screenshots on each screen size under each window manager (tools/screens.sh) -
# Clampdeck records a series on the model cell and opens Tracedeck with Ctrl+V, a recording is clicked and
# F-I curves, Statistics and the warnings opened, in both programs - and for each what share of the parts a
# user needs lies under other windows (or off the screen) as the X server stacks the real frames, whether the
# result windows read, and what the menu keys did in a field; each row ends with its count of faults:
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

# The columns of each program's table: a line of the tool ("KIND STEP | WHAT", its value after the last
# " | ") and a short heading. KIND: covered (the share of a part a user needs that lies under other windows
# or off the screen), readable (a result window's charts at their readable size with their legends whole, the
# warnings a sentence wide: ok, small, cut), newest (the newest warning in sight), key (a menu key pressed in a
# field: acted or did nothing), recorded (the recordings of the series), clicked (the recording clicked read).
clampdeck_columns=(
  "covered start | run row|start:run"
  "covered start | wizard buttons|start:wiz"
  "key F9 | F9 in|F9 key"
  "key Ctrl+O | ctrl+o in|^O key"
  "key F8 | F8 in|F8 key"
  "recorded series|series"
  "key Ctrl+V | ctrl+v in|^V key"
  "covered Ctrl+V | Clampdeck menus|^V:menus"
  "covered Ctrl+V | run row|^V:run"
  "covered Ctrl+V | wizard buttons|^V:wiz"
  "covered Ctrl+V | wizard status|^V:status"
  "covered Ctrl+V | list of files|^V:list"
  "covered Ctrl+V | list over Tracedeck's charts|list/chart"
  "clicked Ctrl+V |^V:click"
  "readable ^V results | F-I curves|F-I read"
  "readable ^V results | Statistics|Stat read"
  "readable ^V results | warnings|warn read"
  "newest Ctrl+V | warnings|newest"
  "covered ^V results | F-I curves|F-I"
  "covered ^V results | Statistics|Stat"
  "covered ^V results | warnings|warn"
  "covered ^V results | Tracedeck page tabs|tabs"
  "covered ^V results | list of files|list"
  "covered ^V results | wizard buttons|wiz"
  "covered estimations | wizard buttons|est:wiz"
)
tracedeck_columns=(
  "covered start | list of files|td:list"
  "covered start | Mode and Meanders|td:mode"
  "covered start | list over the charts|list/chart"
  "clicked click |click"
  "covered click | list of files|click:list"
  "readable F-I, Statistics | F-I curves|F-I read"
  "readable F-I, Statistics | Statistics|Stat read"
  "covered F-I, Statistics | F-I curves|F-I"
  "covered F-I, Statistics | Statistics|Stat"
  "covered F-I, Statistics | Tracedeck page tabs|tabs"
  "readable all | warnings|warn read"
  "newest all | warnings|newest"
  "covered all | warnings|all:warn"
  "covered all | list of files|all:list"
)

# A cell is a fault unless its value is one a user wants: 0% of a part covered, a window that reads, the
# newest warning in sight, a key that acted, a recording read, a series recorded.
fault() {
  case "$1" in
    0% | ok | "in sight" | acted | read | -) return 1 ;;
    [1-9]*%) return 0 ;;
    [1-9]*) return 1 ;;
    *) return 0 ;;
  esac
}

# One table row of `program`'s columns from its print.
row() {
  local program=$1 print=$2
  shift 2
  local faults=0 c line value
  for c in "$@"; do
    line=${c%|*}
    value=$(grep -F "$line" "$print" 2>/dev/null | tail -n1 | sed 's/.* | //')
    value=${value:--}
    if fault "$value"; then faults=$((faults + 1)); fi
    printf " %9s" "${value:0:9}"
  done
  printf " %6s\n" "$faults"
}

heading() {
  printf "%-10s %-9s" screen manager
  local c
  for c in "$@"; do printf " %9s" "${c##*|}"; done
  printf " %6s\n" faults
}

for screen in $screens; do
  for manager in $managers; do
    for program in clampdeck tracedeck; do
      dir="$out/$screen-$manager/$program"
      mkdir -p "$dir/run"
      if [ "$program" = tracedeck ]; then
        # Tracedeck in the cell directory Clampdeck made, with the series it recorded.
        cell=$(find "$out/$screen-$manager/clampdeck/run" -mindepth 2 -maxdepth 2 -type d -name 'Cell_*' | head -n1)
        [ -n "$cell" ] && cd "$cell" || cd "$dir/run"
      else
        cd "$dir/run"
      fi
      timeout 300 "$here/screens.sh" "$screen" "$manager" -- "$tool" "$program" "$dir" >"$dir/print.txt" 2>&1 || true
    done
  done
done
for program in clampdeck tracedeck; do
  echo "$program:"
  if [ $program = clampdeck ]; then columns=("${clampdeck_columns[@]}"); else columns=("${tracedeck_columns[@]}"); fi
  heading "${columns[@]}"
  for screen in $screens; do
    for manager in $managers; do
      printf "%-10s %-9s" "$screen" "$manager"
      row $program "$out/$screen-$manager/$program/print.txt" "${columns[@]}"
    done
  done
done
echo "screenshots and prints: $out"

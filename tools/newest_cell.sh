#!/usr/bin/env bash
# Prints the newest cell directory under a data root (the directory Clampdeck starts in), the one to open
# Tracedeck in: of the directories ROOT/Y_M_D/Cell_N that hold a "ListOfFiles", the latest date, then the
# highest cell number. Clampdeck writes the date without leading zeros (2026_3_7), so the parts are compared
# as numbers, not as text. Prints nothing and exits 1 when there is none.
set -euo pipefail
root=${1:?usage: newest_cell.sh DATA_ROOT}
newest=$(
  for list in "$root"/*_*_*/Cell_*/ListOfFiles; do
    [ -f "$list" ] || continue
    cell=${list#"$root"/}
    cell=${cell%/ListOfFiles}
    if [[ $cell =~ ^[0-9]+_[0-9]+_[0-9]+/Cell_[0-9]+$ ]]; then echo "$cell"; fi
  done | sort -t_ -k1,1n -k2,2n -k3,3n -k4,4n | tail -n 1
)
[ -n "$newest" ] || exit 1
echo "$root/$newest"

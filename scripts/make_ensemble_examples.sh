#!/usr/bin/env bash
# Regenerates the variants of the Tohoku example used by data/examples/ensemble.txt:
# the same rupture moved about 90 km along the Japan Trench (its strike is about N18E
# there: 20 rows north and 6 columns east, or back), and its heights halved or raised
# by half. Delays stay as they are.
set -eu
cd "$(dirname "$0")/.."
base=data/examples/tohoku_megathrust.csv
out=data/examples/ensemble
mkdir -p "$out"

variant() {   # NAME DX DY SCALE DESCRIPTION
  local name="$1" dx="$2" dy="$3" scale="$4" what="$5"
  {
    echo "grid_x,grid_y,height_m,delay_s"
    echo "# Variant of data/examples/tohoku_megathrust.csv for the example ensemble: $what."
    echo "# Made by scripts/make_ensemble_examples.sh; the source model is described in tohoku_megathrust.csv."
    awk -F, -v dx="$dx" -v dy="$dy" -v s="$scale" '
      NR == 1 || /^#/ || NF != 4 { next }
      { printf "%d,%d,%.2f,%d\n", $1 + dx, $2 + dy, $3 * s, $4 }' "$base"
  } > "$out/$name.csv.tmp"
  mv "$out/$name.csv.tmp" "$out/$name.csv"
}

variant tohoku_north 6 20 1.0 "every node 20 rows north and 6 columns east, about 90 km along the trench"
variant tohoku_south -6 -20 1.0 "every node 20 rows south and 6 columns west, about 90 km along the trench"
variant tohoku_half 0 0 0.5 "every height halved"
variant tohoku_strong 0 0 1.5 "every height raised by half"

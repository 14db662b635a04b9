#!/usr/bin/env bash
# The desktop program end to end on bad input, in scripted mode on the offscreen
# platform (also in the sanitized build, where undefined behaviour ends the program):
# a source CSV naming cells at the ends of the int range and heights no earthquake
# makes, shown with source markers at the largest zoom; the station CSV on a full disk;
# script commands beyond their bounds.
# Usage: gui_faults_script_test.sh TSUNAMI_GUI SOURCE_DIR WORK_DIR
set -u
gui="$1"
src="$2"
work="$3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export QT_QPA_PLATFORM=offscreen
gui_run() { "$gui" "$src/data/tsunami_data.bin" --script "$1" >out.txt 2>err.txt; echo $?; }

cat >sources.csv <<'CSV'
grid_x,grid_y,height_m,delay_s
2147483647,2147483647,1.0,0
-2147483648,-2147483648,-1.0,0
10,20,0x1p127,0
10,20,3.4e38,0
543,349,1.5,0
CSV
cat >markers.txt <<SCRIPT
answer $work/sources.csv
key L
wheel 640 380 1000 +ctrl
screenshot a.png
key M
key M
wheel 640 380 -1000 +ctrl
screenshot b.png
tick 3
SCRIPT
rc=$(gui_run markers.txt)
[ "$rc" = 0 ] || fail "markers script exited $rc: $(tail -5 err.txt)"
[ -s a.png ] && [ -s b.png ] || fail "no screenshots"
# Three nodes kept (two far outside the grid, one on it); the two absurd heights refused.
grep -q "^status: Loaded 3 " out.txt || fail "load status: $(grep '^status: Load' out.txt)"
grep -q "^status: Source markers: shown" out.txt || fail "source markers never shown"

# A full disk while the station CSV is saved: the older file stays as it was.
echo "older stations" > stations.csv
cat >save.txt <<SCRIPT
answer $work/stations.csv
key S +ctrl
SCRIPT
rc=$( (trap '' XFSZ; ulimit -f 8; gui_run save.txt) )
[ "$rc" = 0 ] || fail "save script exited $rc: $(tail -5 err.txt)"
grep -q "^status: Failed" out.txt || fail "no failure status: $(grep '^status:' out.txt | tail -2)"
[ "$(cat stations.csv)" = "older stations" ] || fail "stations.csv replaced by a partial file"
[ -z "$(find . -name '*.tmp-*')" ] || fail "temporary files left: $(find . -name '*.tmp-*')"

# Script commands beyond their bounds stop the script at once, naming the line.
for line in "wheel 1 2 -1000000000" "resize 16384 16384"; do
    echo "$line" > bound.txt
    rc=$(gui_run bound.txt)
    [ "$rc" = 1 ] || fail "'$line' exited $rc"
    grep -q "bound.txt:1: " err.txt || fail "'$line' message: $(cat err.txt)"
done

[ "$failures" = 0 ] || exit 1
echo "gui faults: all checks passed"

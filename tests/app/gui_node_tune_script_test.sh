#!/usr/bin/env bash
# The desktop program in scripted mode: a stroke, node tune mode, a click on a marker,
# two delay steps, one slip step, a refused and an allowed arrow move, a Shift box
# deleted and undone, the scenario saved through the Preset page. Then the preset loaded
# by the desktop program (Preset page) and by tsunami_batch, both run 480 steps: the same
# stations.csv.
# Usage: gui_node_tune_script_test.sh TSUNAMI_GUI TSUNAMI_BATCH SOURCE_DIR WORK_DIR
set -u
gui="$1"
batch="$2"
src="$3"
work="$4"
grid="$src/data/tsunami_data.bin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cat >tune.txt <<'SCRIPT'
wheel @600,310 16 +ctrl
down @600,300
move @600,310
move @600,320
up @600,320
key E
down @600,310
up @600,310
key RBracket
key RBracket
key Plus
key Right
down @603,310
up @603,310
key Right
down @596,313 +shift
move @604,318 +shift
up @604,318 +shift
key Delete
key Z +ctrl
SCRIPT
# Saved through the settings window's Preset page and its dialog.
printf 'click 1008\nwindow settings\nclick 2003\nanswer %s\nclick 2501\n' "$work/tuned.csv" >>tune.txt
"$gui" "$grid" --script tune.txt >tune_out.txt 2>tune_err.txt
rc=$?
[ "$rc" = 0 ] || fail "node tune script exited $rc: $(cat tune_err.txt)"
expect() { grep -qxF "status: $1" tune_out.txt || fail "missing status: $1"; }
expect "Selected node #85/177 x=600 y=310 height=0.211 m slip=1.000 m delay=28s dip@paint=15. Ctrl/Shift-click or Shift-drag for multi-select, A all, C clear."
expect "Node tune: delay +15 s applied to 1 selected node(s)."
expect "Node tune: +0.100 m applied to 1 selected node(s); uplift uses slip, subsidence keeps slip=0."
expect "Node tune: target x=601 y=310 already has unselected source node #86."
expect "Node tune: moved 1 selected node(s) by dx=1 dy=0."
expect "Node tune box select: rectangle contained 42 node(s), added 42 new node(s). Total selected: 43."
expect "Node tune: removed 43 selected node(s). Remaining source nodes: 134."
expect "Undo: restored before 'node tune delete'. Source nodes: 177."
expect "Saved preset: $work/tuned.csv"
[ "$(grep -c '^SOURCE,' tuned.csv)" = 177 ] || fail "preset holds $(grep -c '^SOURCE,' tuned.csv) nodes, not 177"
grep -qx 'SOURCE,600,310,0.232228503,58,1.10000002,15,1.03527617,0,0,0,0,0,0' tuned.csv ||
    fail "the tuned node: $(grep '^SOURCE,600,310,' tuned.csv)"
grep -q '^SOURCE,604,310,' tuned.csv || fail "the moved node is not on x=604"

# The same preset in both programs: loaded through the Preset page here.
{
    printf 'click 1008\nwindow settings\nclick 2003\nanswer %s\nclick 2502\nwindow main\n' "$work/tuned.csv"
    for _ in $(seq 480); do echo "key N"; done
    echo "answer $work/gui_stations.csv"
    echo "key S +ctrl"
} >run.txt
"$gui" "$grid" --script run.txt --save-preset reloaded.csv >run_out.txt 2>run_err.txt
rc=$?
[ "$rc" = 0 ] || fail "desktop run exited $rc: $(cat run_err.txt)"
grep -qxF "status: Loaded preset and applied 177 source point(s); rebuilt 67 from slip+depth." run_out.txt ||
    fail "desktop load: $(grep 'preset' run_out.txt)"
"$batch" "$grid" --preset tuned.csv --steps 480 --quiet --out batch >batch_out.txt 2>batch_err.txt
rc=$?
[ "$rc" = 0 ] || fail "batch run exited $rc: $(cat batch_err.txt)"
cmp -s gui_stations.csv batch/stations.csv || fail "stations.csv differs between desktop and batch"
cmp -s gui_stations_forecast_zones.csv batch/stations_forecast_zones.csv || fail "zone CSV differs"
[ "$(awk -F, 'NR > 1 && $11 > 0' batch/stations.csv | wc -l)" -gt 0 ] || fail "no station reached: nothing compared"
# Loaded and saved again: the same nodes, slip-carrying ones with heights rebuilt from slip.
[ "$(grep -c '^SOURCE,' reloaded.csv)" = 177 ] || fail "reloaded preset lost nodes"
grep -q '^SOURCE,600,310,0.28470096,58,1.10000002,' reloaded.csv || fail "rebuilt height: $(grep '^SOURCE,600,310,' reloaded.csv)"

if [ "$failures" = 0 ]; then echo "node tune script: all checks passed"; exit 0; fi
echo "node tune script: $failures check(s) failed"
exit 1

#!/usr/bin/env bash
# The Earthquake dialog in scripted mode on the shipped grid: key U, a refused dip, then
# the epicentre picked on the map and an Mw 8 thrust laid down; one undo takes it back.
# Usage: gui_quake_script_test.sh TSUNAMI_GUI SOURCE_DIR WORK_DIR
set -u
gui="$1"
src="$2"
work="$3"
grid="$src/data/tsunami_data.bin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cat >s.txt <<'SCRIPT'
key U
window quake
type 2204 200
type 2205 95
type 2206 90
click 2209
click 2208
window main
down @553,328
up @553,328
window quake
type 2203 8.0
type 2205 12
click 2209
window main
key Z +ctrl
SCRIPT
QT_QPA_PLATFORM=offscreen "$gui" "$grid" --script s.txt >out.txt 2>err.txt
rc=$?
[ "$rc" = 0 ] || fail "script exited $rc: $(cat err.txt)"
grep -q '^box: Earthquake | dip must lie above 0 and at most 90 degrees, not 95' out.txt || fail "refused dip: $(grep box out.txt)"
grep -q '^status: Earthquake: click the epicentre on the map\.' out.txt || fail "pick status"
grep -q '^status: Earthquake epicentre: [0-9.]* N [0-9.]* E (cell 553,328)\.' out.txt || fail "picked: $(grep epicentre out.txt)"
grep -q '^status: Earthquake Mw 8.00, 160 x 84 km, largest uplift [0-9.]* m, largest subsidence [0-9.]* m: [0-9]* source cell(s)\.' out.txt \
    || fail "laid: $(grep 'status: Earthquake Mw' out.txt)"
grep -q "^status: Undo: restored before 'earthquake'\. Source nodes: 0\." out.txt || fail "undo: $(grep Undo out.txt)"
[ "$failures" = 0 ] && echo "gui quake script: all checks passed"
exit "$failures"

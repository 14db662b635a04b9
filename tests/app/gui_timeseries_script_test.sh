#!/usr/bin/env bash
# The desktop program in scripted mode: two stations picked with T and Shift+T, a run,
# Y saving both as a set, then a Shift sweep over three markers assigned zone 999.
# Usage: gui_timeseries_script_test.sh TSUNAMI_GUI SOURCE_DIR WORK_DIR
set -u
gui="$1"
src="$2"
work="$3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cat >script.txt <<SCRIPT
key R +ctrl
answer $src/data/examples/tohoku_megathrust.csv
key L
move @543,349
key T
move @547,358
key T +shift
key Space
tick 100
key Space
answer set
key Y
move @539,345 +shift
move @544,352 +shift
move @545,355 +shift
shiftup
window zone
type 2090 1500
type 2091
click 2092
window main
move @544,352
key T
answer zoned.csv
key Y
SCRIPT
QT_QPA_PLATFORM=offscreen "$gui" "$src/data/tsunami_data.bin" --script script.txt >out.txt 2>err.txt
rc=$?
[ "$rc" = 0 ] || fail "script exited $rc: $(cat err.txt)"

expect() { grep -qxF "status: $1" out.txt || fail "no status line: $1"; }
expect "Time-series station selected: #605, station_id 10, 岩手県. Recording starts at t=0 s."
expect "Added time-series station: #611, station_id 10, 岩手県. Multi selected: 2 station(s)."
expect "Saved 2 station time-series CSV+SVG pairs using base name: set"
expect "Assigned 3 station(s) to zone 999: unknown"
grep -qxF "dialog: Save multi-station time series set" out.txt || fail "no set dialog"

for n in 0605 0611; do
    [ -s "set_station_$n.csv" ] || fail "missing set_station_$n.csv"
    [ -s "set_station_${n}_graph.svg" ] || fail "missing set_station_${n}_graph.svg"
    # Time 0 and the 400 steps of 100 ticks at 4 steps per tick.
    [ "$(grep -vc '^#' "set_station_$n.csv")" = 402 ] || fail "set_station_$n.csv rows"
    [ "$(tail -n 1 "set_station_$n.csv" | cut -d, -f1)" = 6000 ] || fail "set_station_$n.csv last time"
    if command -v xmllint >/dev/null; then
        xmllint --noout "set_station_${n}_graph.svg" 2>xml.txt || fail "graph $n not XML: $(cat xml.txt)"
    fi
done
grep -q '^# forecast_zone_id,999$' zoned.csv || fail "zoned.csv does not carry zone 999: $(head -3 zoned.csv)"
[ -s zoned_graph.svg ] || fail "missing zoned_graph.svg"

[ "$failures" = 0 ] && echo "scripted time series: all checks passed"
exit "$failures"

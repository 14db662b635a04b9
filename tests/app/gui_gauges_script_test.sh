#!/usr/bin/env bash
# The desktop program with --gauges: the 2011 DART buoys recorded through a run and
# saved beside the picked station by Y, the forecast products by Ctrl+E; a refused gauge
# file ends the start-up.
# Usage: gui_gauges_script_test.sh TSUNAMI_GUI SOURCE_DIR WORK_DIR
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
key Space
tick 100
key Space
screenshot gauges.png
answer run.csv
key Y
answer products/forecast.csv
key E +ctrl
SCRIPT
mkdir -p products
QT_QPA_PLATFORM=offscreen "$gui" "$src/data/tsunami_data.bin" --gauges "$src/data/gauges/dart_2011.csv" \
    --origin-time 2011-03-11T05:46:24Z --script script.txt >out.txt 2>err.txt
rc=$?
[ "$rc" = 0 ] || fail "script exited $rc: $(cat err.txt)"
grep -qF "Gauges: 4 CSV(s) saved as run_gauge_*.csv." out.txt || fail "no gauge status: $(grep status: out.txt | tail -n 2)"
for g in 21401 21413 21418 21419; do
    f="run_gauge_$g.csv"
    [ -s "$f" ] || { fail "missing $f"; continue; }
    [ "$(sed -n 1p "$f")" = "time_s,eta_m" ] || fail "$f header"
    # Time 0 and the 400 steps of 100 ticks at 4 steps per tick, as the station's file.
    [ "$(wc -l <"$f")" = 402 ] || fail "$f has $(wc -l <"$f") lines"
    [ "$(tail -n 1 "$f" | cut -d, -f1)" = 6000 ] || fail "$f last time"
done
[ -s run.csv ] || fail "the station's own file is missing"
grep -qxF "dialog: Export forecast products (into the folder of this file)" out.txt || fail "no export dialog"
grep -qF "status: Exported forecast products" out.txt || fail "no export status: $(grep status: out.txt | tail -n 1)"
for f in forecast.csv forecast.geojson arrival.geojson max_height.tif arrival.tif forecast.kml forecast_overlay.png; do
    [ -s "products/$f" ] || fail "Ctrl+E wrote no products/$f"
done
grep -q '^10,"[^"]*",major,.*,2011-03-11T' products/forecast.csv || fail "Iwate not major with a UTC arrival"
[ -s gauges.png ] || fail "no screenshot"

printf 'name,lat,lon\nshore,39.7,140.5\n' >bad.csv
printf 'quit\n' >quit.txt
QT_QPA_PLATFORM=offscreen "$gui" "$src/data/tsunami_data.bin" --gauges bad.csv --script quit.txt >out.txt 2>err.txt
rc=$?
[ "$rc" = 1 ] || fail "a refused gauge file: exit $rc"
grep -qF "bad.csv:2: gauge shore lies on land" out.txt err.txt || fail "no refusal named: $(cat out.txt err.txt)"

[ "$failures" = 0 ] && echo "gui gauges: all checks passed"
exit $((failures > 0))

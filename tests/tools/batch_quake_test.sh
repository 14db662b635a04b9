#!/usr/bin/env bash
# Earthquakes in tsunami_batch: the QuakeML example with deformation.nc, the synthetic
# CSV and param models of tests/quake giving the same source cells, an ensemble line
# with --quake, and bad input: each a message naming the option or file, exit 1 or 2,
# and nothing written.
# Usage: batch_quake_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR
set -u
batch="$1"
src="$2"
work="$3"
grid="$src/data/tsunami_data.bin"
event="$src/data/examples/tohoku_2011_usgs.xml"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
run() { "$@" >out.txt 2>err.txt; echo $?; }

# --- The 2011 event: summary line, deformation.nc, dated files -------------------------
rc=$(run "$batch" "$grid" --quakeml "$event" --steps 8 --out tohoku --timeseries 605 --save-sources tohoku.csv --quiet)
[ "$rc" = 0 ] || fail "QuakeML run exited $rc: $(cat err.txt)"
grep -q 'earthquake Mw 9.10, M0 5.62e+22 N m, 702 x 205 km (15 subfaults), largest uplift [0-9.]* m, largest subsidence [0-9.]* m' out.txt \
    || fail "summary: $(cat out.txt)"
ncdump -h tohoku/deformation.nc | grep -q 'comment = "the rupture follows the Japan Trench axis: 15 pieces' \
    || fail "deformation.nc does not say the rupture follows the trench"
[ -s tohoku/deformation.nc ] || fail "no deformation.nc"
ncdump -h tohoku/deformation.nc | grep -q 'origin_time = "2011-03-11T05:46:24.120Z"' || fail "deformation.nc origin time"
ncdump -h tohoku/deformation.nc | grep -q 'float uplift(y, x)' || fail "deformation.nc uplift"
ncdump -h tohoku/timeseries.nc | grep -q 'seconds since 2011-03-11 05:46:24' || fail "QuakeML origin does not date timeseries.nc"
[ "$(head -1 tohoku.csv)" = "grid_x,grid_y,height_m,delay_s" ] || fail "sources CSV header: $(head -1 tohoku.csv)"
# The saved cells are a source list every tool reads: the same run from them.
rc=$(run "$batch" "$grid" --sources tohoku.csv --steps 8 --out again --quiet)
[ "$rc" = 0 ] || fail "run from the saved cells exited $rc: $(cat err.txt)"
cmp -s tohoku/stations.csv again/stations.csv || fail "saved cells give another run"

# --- A missing mechanism comes from the plate-interface table, and the run says so ------
rc=$(run "$batch" "$grid" --quake lat=33.0,lon=135.6,depth=15,mw=8.1 --steps 1 --quiet)
[ "$rc" = 0 ] || fail "no-mechanism run exited $rc: $(cat err.txt)"
grep -q 'no mechanism given: strike [0-9]* and dip 10 of the Nankai Trough off Shikoku.*rake 90' err.txt \
    || fail "no-mechanism note: $(cat err.txt)"

# --- CSV and param model: the same cells ----------------------------------------------
rc=$(run "$batch" "$grid" --fault "$src/tests/quake/synthetic_model.csv" --steps 1 --save-sources csv.csv --quiet)
[ "$rc" = 0 ] || fail "CSV model exited $rc: $(cat err.txt)"
rc=$(run "$batch" "$grid" --fault "$src/tests/quake/synthetic_param.txt" --steps 1 --save-sources param.csv --quiet)
[ "$rc" = 0 ] || fail "param model exited $rc: $(cat err.txt)"
cmp -s csv.csv param.csv || fail "CSV and param models give different cells"
awk -F, 'NR > 1 { d[$4] = 1 } END { exit !(d[0] && d[30] && d[45]) }' csv.csv || fail "rupture times not on the 15 s steps"

# --- An ensemble line with an earthquake ---------------------------------------------
printf 'a --quake lat=38.297,lon=142.373,depth=29,mw=8,strike=203,dip=10,rake=88 --steps 4\nb --fault %s --steps 4\n' \
    "$src/tests/quake/synthetic_model.csv" >list.txt
rc=$(run "$batch" "$grid" --ensemble list.txt --out ens --quiet)
[ "$rc" = 0 ] || fail "ensemble exited $rc: $(cat err.txt)"
[ -s ens/a/deformation.nc ] && [ -s ens/b/deformation.nc ] || fail "ensemble scenarios lack deformation.nc"

# --- Bad input: a clear message, exit 1 or 2, nothing written ---------------------------
printf '<?xml version="1.0"?><quakeml><eventParameters><event><magnitude><mag><value>8</value></mag></magnitude></event></eventParameters></quakeml>' >no_origin.xml
printf '<?xml version="1.0"?><quakeml><eventParameters><event><origin><latitude><value>38</value></latitude><longitude><value>142</value></longitude><depth><value>20000</value></depth></origin></event></eventParameters></quakeml>' >no_magnitude.xml
printf 'lat,lon,depth_km,strike,dip,rake,length_km,width_km,slip_m\n38,142,20,200,15,90,20,20,-1\n' >negative.csv
printf 'lat,lon,depth_km,strike,dip,rake,length_km,width_km,slip_m\n10,142,20,200,15,90,20,20,1\n' >off.csv
while IFS='|' read -r code args says; do
    rm -rf bad bad.csv
    # shellcheck disable=SC2086
    rc=$(run "$batch" "$grid" $args --steps 1 --out bad --save-sources bad.csv --quiet)
    [ "$rc" = "$code" ] || fail "$args exited $rc, not $code: $(cat err.txt)"
    grep -q -- "$says" err.txt || fail "$args said: $(cat err.txt)"
    [ ! -e bad ] && [ ! -e bad.csv ] || fail "$args wrote files"
done <<'CASES'
1|--quakeml no_origin.xml|no_origin.xml: the event has no origin
1|--quakeml no_magnitude.xml|no_magnitude.xml: the event has no magnitude
2|--quake lat=38,lon=142,depth=20,mw=8,strike=200,dip=0,rake=90|option --quake: dip must lie above 0
2|--quake lat=38,lon=142,depth=20,mw=8,strike=200,dip=95,rake=90|option --quake: dip must lie above 0
1|--fault negative.csv|negative.csv line 2: slip must lie from 0
1|--fault off.csv|off.csv: subfault 1 at 10.000 N 142.000 E lies off the grid
2|--quake lat=38,lon=142,depth=20,mw=8 --scaling strasser|option --scaling takes strasser2010
2|--quake lat=38,lon=142,depth=20,mw=8 --quakeml no_origin.xml|give one earthquake
2|--nodal-plane 2|option --nodal-plane needs --quakeml
1|--quakeml missing.xml|missing.xml: No such file
CASES

# --- A refined grid: an earthquake runs, cell sources are refused -----------------------
# The default grid's cells read as a grid refined twice: the south-western quarter of the
# area at twice the resolution (header: the refined magic, the same sizes, refinement 2).
{ printf 'TSUNAMI_SIM_V2\0\0'; head -c 28 "$grid" | tail -c 12; printf '\2\0\0\0'; tail -c +29 "$grid"; } > refined.bin
rc=$(run "$batch" refined.bin --info)
[ "$rc" = 0 ] && grep -q '^refined: 2 cells per standard cell along each axis, steps of 7.5 s$' out.txt \
    || fail "--info on a refined grid ($rc): $(cat out.txt err.txt)"
rc=$(run "$batch" refined.bin --quake lat=32.8,lon=133.5,depth=15,mw=8.1,strike=250,dip=10,rake=90 --steps 2 --quiet)
[ "$rc" = 0 ] || fail "earthquake on a refined grid exited $rc: $(cat err.txt)"
for option in "--sources tohoku.csv" "--save-sources x.csv"; do
    rc=$(run "$batch" refined.bin $option --quake lat=32.8,lon=133.5,depth=15,mw=8.1 --steps 1 --out refused --quiet)
    [ "$rc" = 1 ] && grep -q "^tsunami_batch: ${option%% *} names cells of the standard grid, and refined.bin is refined 2 times" err.txt \
        || fail "$option on a refined grid ($rc): $(cat err.txt)"
    [ ! -e x.csv ] && [ ! -e refused/stations.csv ] || fail "$option on a refined grid wrote files"
done
printf 'x,y,mode\n3,3,land\n' > overrides.csv
rc=$(run "$batch" refined.bin --coast-override overrides.csv --steps 1 --quiet)
[ "$rc" = 1 ] && grep -q "coast override files name cells of the standard grid; overrides.csv cannot be applied to a grid refined 2 times" err.txt \
    || fail "--coast-override on a refined grid ($rc): $(cat err.txt)"

[ "$failures" = 0 ] && echo "batch quake: all checks passed"
exit "$failures"

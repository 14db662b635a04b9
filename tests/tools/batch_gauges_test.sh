#!/usr/bin/env bash
# tsunami_batch --gauges and --origin-time end to end on the 2011 example: a CSV per
# gauge, gauges.nc read by xarray with the names as coordinate and the times as dates,
# the shipped gauge files accepted, refused gauge files and options with their exit codes.
# Usage: batch_gauges_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR
set -u
batch="$1"
src="$2"
work="$3"
grid="$src/data/tsunami_data.bin"
scenario="$src/data/examples/tohoku_megathrust.csv"
dart="$src/data/gauges/dart_2011.csv"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
run() { "$@" >out.txt 2>err.txt; echo $?; }

# --- The DART buoys of 2011 through an hour ----------------------------------------
rc=$(run "$batch" "$grid" --sources "$scenario" --steps 240 --quiet --gauges "$dart" \
     --origin-time 2011-03-11T05:46:24Z --timeseries 3 --out out)
[ "$rc" = 0 ] || fail "run exited $rc: $(cat err.txt)"
for g in 21401 21413 21418 21419; do
    csv="out/gauge_$g.csv"
    [ -s "$csv" ] || { fail "missing $csv"; continue; }
    [ "$(sed -n 1p "$csv")" = "time_s,eta_m" ] || fail "$csv header: $(sed -n 1p "$csv")"
    [ "$(wc -l <"$csv")" = 242 ] || fail "$csv has $(wc -l <"$csv") lines, not 1 + 241 samples"
    [ "$(sed -n 2p "$csv")" = "0,0.000000" ] || fail "$csv first sample: $(sed -n 2p "$csv")"
    [ "$(tail -n 1 "$csv" | cut -d, -f1)" = 3600 ] || fail "$csv last time: $(tail -n 1 "$csv")"
done
ls out/*.tmp* out/.*tmp* 2>/dev/null && fail "temporary files left in out/"

if command -v ncdump >/dev/null; then
    ncdump -h out/gauges.nc >header.txt || fail "ncdump cannot read gauges.nc"
    for v in ':Conventions = "CF-1.8"' ':featureType = "timeSeries"' 'gauge = 4 ;' 'time = 241 ;' \
             'string gauge(gauge)' 'gauge:cf_role = "timeseries_id"' 'float eta(gauge, time)' \
             'time:units = "seconds since 2011-03-11 05:46:24"' 'double cell_lat(gauge)' 'double cell_lon(gauge)'; do
        grep -qF "$v" header.txt || fail "gauges.nc header lacks: $v"
    done
    ncdump -h out/timeseries.nc | grep -qF 'time:units = "seconds since 2011-03-11 05:46:24"' ||
        fail "timeseries.nc does not take the origin time"
fi

py=/usr/bin/python3
if [ -x "$py" ] && "$py" -c "import xarray" 2>/dev/null; then
    "$py" - out >py.txt 2>&1 <<'PY' || fail "xarray check: $(cat py.txt)"
import csv, sys
import numpy as np
import xarray as xr
d = sys.argv[1]
ds = xr.open_dataset(d + "/gauges.nc")
s = ds.eta.sel(gauge="21418")
assert s.time.dtype.kind == "M", s.time.dtype
assert str(s.time.values[0])[:19] == "2011-03-11T05:46:24", s.time.values[0]
assert str(s.time.values[-1])[:19] == "2011-03-11T06:46:24", s.time.values[-1]
minutes = (s.time - s.time[0]) / np.timedelta64(1, "m")
assert float(minutes[-1]) == 60.0
with open(d + "/gauge_21418.csv") as f:
    rows = list(csv.DictReader(f))
assert np.allclose(s.values, [float(r["eta_m"]) for r in rows], atol=5e-7)
assert float(s.max()) > 0.2, float(s.max())      # the wave passes the buoy within the hour
assert abs(float(ds.lat.sel(gauge="21418")) - 38.711) < 1e-9
assert abs(float(ds.cell_lat.sel(gauge="21418")) - 38.711) < 0.05
print("ok")
PY
fi

# The README's five-line plot of 21418, as written there (results/ is our out/).
if [ -x "$py" ] && "$py" -c "import matplotlib, xarray" 2>/dev/null; then
    mkdir -p plot && ln -sfn ../out plot/results
    awk '/^```python$/ {p = 1; next} /^```$/ {if (p) exit} p' "$src/README.md" >plot/plot.py
    [ "$(wc -l <plot/plot.py)" = 5 ] || fail "README plot is not five lines: $(cat plot/plot.py)"
    (cd plot && MPLBACKEND=Agg "$py" plot.py) >py.txt 2>&1 || fail "README plot: $(cat py.txt)"
    [ -s plot/dart_21418.png ] || fail "README plot wrote no dart_21418.png"
fi

# --- The tide gauges are all on the grid's sea --------------------------------------
rc=$(run "$batch" "$grid" --steps 1 --quiet --gauges "$src/data/gauges/tide_gauges.csv" --out tide)
[ "$rc" = 0 ] || fail "tide gauges exited $rc: $(cat err.txt)"
[ -s tide/gauge_Ofunato.csv ] || fail "missing tide/gauge_Ofunato.csv"
if command -v ncdump >/dev/null; then
    ncdump -h tide/gauges.nc | grep -qF 'time:units = "s"' || fail "gauges.nc without origin time: units not s"
fi

# --- Refusals -----------------------------------------------------------------------
printf 'name,lat,lon\nsea,38.7,148.7\nshore,39.7,140.5\n../x,38.7,148.7\nfar,10,100\n' >bad.csv
rc=$(run "$batch" "$grid" --steps 1 --quiet --gauges bad.csv --out bad)
[ "$rc" = 1 ] || fail "bad gauge file exited $rc"
grep -qF "bad.csv:3: gauge shore lies on land" err.txt || fail "no refusal of the land gauge: $(cat err.txt)"
grep -qF "bad.csv:4: gauge ../x:" err.txt || fail "no refusal of ../x: $(cat err.txt)"
grep -qF "bad.csv:5: gauge far lies outside the grid" err.txt || fail "no refusal of far: $(cat err.txt)"
ls bad/gauge_* 2>/dev/null && fail "gauge files written for a refused gauge file"
rc=$(run "$batch" "$grid" --steps 1 --gauges missing.csv --out bad)
[ "$rc" = 1 ] && grep -qF "cannot read missing.csv" err.txt || fail "missing gauge file: $rc $(cat err.txt)"
rc=$(run "$batch" "$grid" --steps 1 --gauges "$dart")
[ "$rc" = 2 ] && grep -qF -- "--gauges needs --out" err.txt || fail "--gauges without --out: $rc"
rc=$(run "$batch" "$grid" --steps 1 --origin-time 2011-03-11T14:46:24+09:00)
[ "$rc" = 2 ] && grep -qF "is not a UTC time" err.txt || fail "non-UTC origin time: $rc $(cat err.txt)"

[ "$failures" = 0 ] && echo "batch gauges: all checks passed"
exit $((failures > 0))

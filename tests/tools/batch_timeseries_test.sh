#!/usr/bin/env bash
# tsunami_batch --timeseries end to end: the CSV and SVG pair of each chosen station,
# the graphs valid XML, timeseries.nc as a CF time-series file whose values equal the
# CSVs', and the command-line errors with their exit codes.
# Usage: batch_timeseries_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR
set -u
batch="$1"
src="$2"
work="$3"
grid="$src/data/tsunami_data.bin"
scenario="$src/data/examples/tohoku_megathrust.csv"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
run() { "$@" >out.txt 2>err.txt; echo $?; }

# --- Three stations through half an hour -------------------------------------------
rc=$(run "$batch" "$grid" --sources "$scenario" --steps 120 --quiet --timeseries 3,17,120 --out out)
[ "$rc" = 0 ] || fail "run exited $rc: $(cat err.txt)"
for n in 0003 0017 0120; do
    csv="out/timeseries_station_$n.csv"
    svg="out/timeseries_station_${n}_graph.svg"
    [ -s "$csv" ] || fail "missing $csv"
    [ -s "$svg" ] || fail "missing $svg"
    [ "$(sed -n 1p "$csv")" = "# station_no,$((10#$n))" ] || fail "$csv first line: $(sed -n 1p "$csv")"
    # 9 header lines and one sample for time 0 and each of the 120 steps.
    [ "$(wc -l <"$csv")" = 130 ] || fail "$csv has $(wc -l <"$csv") lines"
    [ "$(tail -n 1 "$csv" | cut -d, -f1)" = 1800 ] || fail "$csv last time: $(tail -n 1 "$csv")"
    if command -v xmllint >/dev/null; then
        xmllint --noout "$svg" 2>xml.txt || fail "$svg is not well-formed XML: $(cat xml.txt)"
    fi
done
ls out/*.tmp* out/.*tmp* 2>/dev/null && fail "temporary files left in out/"

if command -v ncdump >/dev/null; then
    ncdump -h out/timeseries.nc >header.txt || fail "ncdump cannot read timeseries.nc"
    for v in ':Conventions = "CF-1.8"' ':featureType = "timeSeries"' 'station = 3 ;' 'time = 121 ;' \
             'station_no:cf_role = "timeseries_id"' 'float eta(station, time)' 'eta:units = "m"' \
             'lat:units = "degrees_north"' 'lon:units = "degrees_east"' 'int zone_id(station)' \
             'string zone_name(station)' 'time:units = "s"'; do
        grep -qF "$v" header.txt || fail "timeseries.nc header lacks: $v"
    done
fi

# xarray reads the file; every series equals its CSV.
py=/usr/bin/python3
if [ -x "$py" ] && "$py" -c "import xarray" 2>/dev/null; then
    "$py" - out >py.txt 2>&1 <<'PY' || fail "xarray check: $(cat py.txt)"
import csv, sys
import numpy as np
import xarray as xr
d = sys.argv[1]
ds = xr.open_dataset(d + "/timeseries.nc", decode_timedelta=False)
assert ds.attrs["featureType"] == "timeSeries"
assert list(ds.station_no.values) == [3, 17, 120], ds.station_no.values
for k, no in enumerate(ds.station_no.values):
    lines = list(csv.reader(open(f"{d}/timeseries_station_{no:04d}.csv", encoding="utf-8")))
    head = {r[0][2:]: r[1] for r in lines if r[0].startswith("# ")}
    rows = [r for r in lines if not r[0].startswith("#")][1:]
    assert (ds.time.values == np.array([int(r[0]) for r in rows])).all()
    for col, var in ((3, "eta"), (7, "peak")):
        csv_values = np.array([float(r[col]) for r in rows])
        assert np.abs(ds[var].values[k] - csv_values).max() <= 5e-9, (no, var)
    assert int(head["forecast_zone_id"]) == int(ds.zone_id.values[k])
    assert head["forecast_zone_name"] == str(ds.zone_name.values[k]), (head, ds.zone_name.values[k])
    assert 20.0 < float(ds.lat.values[k]) < 50.0 and 120.0 < float(ds.lon.values[k]) < 150.0
import netCDF4
with netCDF4.Dataset(d + "/timeseries.nc") as nc:
    assert list(nc["zone_name"][:]) == [str(v) for v in ds.zone_name.values], nc["zone_name"][:]
print("ok")
PY
fi

# --- all: every enabled station ----------------------------------------------------
rc=$(run "$batch" "$grid" --steps 2 --quiet --timeseries all --out all)
[ "$rc" = 0 ] || fail "--timeseries all exited $rc: $(cat err.txt)"
enabled=$("$batch" "$grid" --info | sed -n 's/^stations: .*(enabled \([0-9]*\),.*/\1/p')
csvs=$(ls all/timeseries_station_*[0-9].csv | wc -l)
[ "$csvs" -ge "$enabled" ] || fail "--timeseries all wrote $csvs CSVs for $enabled enabled grid stations"

# --- Errors ------------------------------------------------------------------------
rc=$(run "$batch" "$grid" --steps 1 --timeseries 3)
[ "$rc" = 2 ] || fail "--timeseries without --out exited $rc"
grep -q 'option --timeseries needs --out' err.txt || fail "message: $(cat err.txt)"
rc=$(run "$batch" "$grid" --steps 1 --timeseries 3,x --out bad)
[ "$rc" = 2 ] || fail "--timeseries 3,x exited $rc"
rc=$(run "$batch" "$grid" --steps 1 --quiet --timeseries 99999 --out bad)
[ "$rc" = 2 ] || fail "--timeseries 99999 exited $rc"
grep -q 'station 99999 does not exist' err.txt || fail "message: $(cat err.txt)"

[ "$failures" = 0 ] && echo "batch time series: all checks passed"
exit "$failures"

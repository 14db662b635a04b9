#!/usr/bin/env bash
# tsunami_forecast end to end on the shipped grid: a small database (two unit sources,
# a quarter of an hour), its refusals, a failed unit source and --resume, combine and
# its refusals.
set -u
exe="$1"; src="$2"; work="$3"; mpi_exe="${4:--}"
rm -rf "$work"; mkdir -p "$work"
grid="$src/data/tsunami_data.bin"
darts="$src/data/gauges/dart_2011.csv"
db="$work/db"
fails=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fails=$((fails + 1)); fi; }

# A unit file that cannot be written (a directory in its place) fails that unit alone.
mkdir -p "$db/unit_0020.nc"
"$exe" build "$grid" --out "$db" --hours 0.75 --gauges "$darts" --ids 19-20 --quiet >"$work/b1.out" 2>"$work/b1.err"
check "a failed unit source gives exit 1" "[ $? -eq 1 ]"
check "the failure is listed" "grep -q '1 unit source failed' '$work/b1.err' && grep -q 'unit source 20 ' '$work/b1.err'"
check "the other unit file exists" "[ -s '$db/unit_0019.nc' ]"
check "the index lists both" "[ \$(wc -l < '$db/index.csv') -eq 3 ]"

# Without --resume an existing database is refused; with it only the missing file is run.
rmdir "$db/unit_0020.nc"
"$exe" build "$grid" --out "$db" --hours 0.75 --gauges "$darts" --ids 19-20 --quiet >/dev/null 2>"$work/b2.err"
check "a second build without --resume is refused" "[ $? -eq 2 ] && grep -q -- '--resume' '$work/b2.err'"
"$exe" build "$grid" --out "$db" --hours 0.75 --gauges "$darts" --ids 19-20 --resume --quiet >"$work/b3.out" 2>&1
check "--resume completes the database" "[ $? -eq 0 ] && grep -q '1 built, 1 kept' '$work/b3.out'"

# Unit sources run side by side on threads of one process give the same files.
"$exe" build "$grid" --out "$work/db2" --hours 0.75 --gauges "$darts" --ids 19-20 --jobs 2 --quiet >"$work/j.out" 2>&1
check "a build on two threads runs" "[ $? -eq 0 ] && grep -q '2 built, 0 kept' '$work/j.out'"
check "its unit files equal the one-thread build's" "cmp -s '$db/unit_0019.nc' '$work/db2/unit_0019.nc' && cmp -s '$db/unit_0020.nc' '$work/db2/unit_0020.nc'"

# The same build over three MPI ranks (two unit sources: one rank has none): the same
# files; a unit file that cannot be written on one rank is listed by rank 0, exit 1.
if [ "$mpi_exe" != "-" ] && command -v mpirun >/dev/null; then
    root=""; [ "$(id -u)" = 0 ] && root="--allow-run-as-root"
    mpirun $root --oversubscribe -n 3 "$mpi_exe" build "$grid" --out "$work/db3" --hours 0.75 --gauges "$darts" \
        --ids 19-20 --threads 1 --quiet >"$work/m.out" 2>"$work/m.err"
    check "a build over three ranks runs" "[ $? -eq 0 ] && grep -q '2 built, 0 kept' '$work/m.out'"
    check "its files equal the one-process build's" "cmp -s '$db/unit_0019.nc' '$work/db3/unit_0019.nc' && cmp -s '$db/unit_0020.nc' '$work/db3/unit_0020.nc' && cmp -s '$db/index.csv' '$work/db3/index.csv'"
    rm -f "$work/db3/unit_0020.nc"; mkdir "$work/db3/unit_0020.nc"
    mpirun $root --oversubscribe -n 3 "$mpi_exe" build "$grid" --out "$work/db3" --hours 0.75 --gauges "$darts" \
        --ids 19-20 --threads 1 --resume --quiet >"$work/m2.out" 2>"$work/m2.err"
    check "a unit failed on another rank gives exit 1" "[ $? -eq 1 ] && grep -q '1 unit source failed' '$work/m2.err' && grep -q '1 kept' '$work/m2.out'"
    mpirun $root --oversubscribe -n 2 "$mpi_exe" build "$grid" --out "$work/db3" --hours 0.75 --gauges "$darts" \
        --ids 19-20 --quiet >/dev/null 2>"$work/m3.err"
    check "every rank stops when rank 0 refuses the database" "[ $? -eq 2 ] && grep -q -- '--resume' '$work/m3.err'"
else
    echo "SKIP: MPI build (no mpirun or no tsunami_forecast_mpi in this build)"
fi

# Another database in the same directory is refused, naming the difference.
head -6 "$darts" > "$work/one_gauge.csv"
"$exe" build "$grid" --out "$db" --hours 0.75 --gauges "$work/one_gauge.csv" --ids 19-20 --resume >/dev/null 2>"$work/b4.err"
check "other gauges are refused" "[ $? -eq 2 ] && grep -q 'other gauges' '$work/b4.err'"
"$exe" build "$grid" --out "$db" --hours 0.5 --gauges "$darts" --ids 19-20 --resume >/dev/null 2>"$work/b5.err"
check "another duration is refused" "[ $? -eq 2 ] && grep -q '0.75 h' '$work/b5.err'"
check "nothing was added" "[ \$(ls '$db' | wc -l) -eq 5 ]"

# combine: the batch runner's gauge files, gauges.nc, stations.nc and the zone table.
"$exe" combine "$db" --out "$work/f" --weights 19=2,20=0.5@60 >"$work/c1.out" 2>"$work/c1.err"
check "combine runs" "[ $? -eq 0 ] && grep -q '^Forecast of 2 weighted unit sources' '$work/c1.out'"
for f in gauge_21418.csv gauges.nc forecast.csv stations.csv stations.nc slips.csv; do
    check "combine wrote $f" "[ -s '$work/f/$f' ]"
done
check "gauge file header" "[ \"\$(head -1 '$work/f/gauge_21418.csv')\" = 'time_s,eta_m' ] && [ \$(wc -l < '$work/f/gauge_21418.csv') -eq 47 ]"
# stations.nc: the batch runner's station layout, one series per line of stations.csv,
# whose peaks are the largest of its samples after the first.
ncdump -h "$work/f/stations.nc" > "$work/stations_nc.txt" 2>&1
check "stations.nc is the batch runner's station series layout" "grep -qF 'float eta(station, time)' '$work/stations_nc.txt' && grep -qF 'string zone_name(station)' '$work/stations_nc.txt' && grep -qF 'time = 46 ;' '$work/stations_nc.txt' && grep -qF \"station = \$((\$(wc -l < '$work/f/stations.csv') - 1)) ;\" '$work/stations_nc.txt'"
/usr/bin/python3 - "$work/f" >"$work/stations_py.txt" 2>&1 <<'PY'
import csv, sys
import netCDF4
d = sys.argv[1]
rows = list(csv.DictReader(open(d + "/stations.csv")))
with netCDF4.Dataset(d + "/stations.nc") as nc:
    assert [int(r["station_no"]) for r in rows] == list(nc["station_no"][:]), "station numbers"
    assert [int(r["zone_id"]) for r in rows] == list(nc["zone_id"][:]), "zones"
    eta = nc["eta"][:]
    for k, r in enumerate(rows):
        peak = max(0.0, float(eta[k, 1:].max()))
        assert abs(peak - float(r["max_height_m"])) <= 5e-5, (r, peak)
    assert eta.max() > 0.01, eta.max()
print("ok")
PY
check "stations.nc holds the series of stations.csv's peaks" "grep -qx ok '$work/stations_py.txt' || { cat '$work/stations_py.txt'; false; }"
"$exe" combine "$db" --out "$work/q" --quake "lat=40.8,lon=143.6,depth=15,mw=7.6" >"$work/c2.out" 2>"$work/c2.err"
check "combine takes an earthquake" "[ $? -eq 0 ] && grep -q 'Mw 7.60 over' '$work/c2.out'"

# invert: the combined records of two gauges give back the slips they were made of.
"$exe" combine "$db" --out "$work/f2" --weights 19=2,20=0.5 >/dev/null 2>&1
"$exe" invert "$db" --out "$work/i" --observed 21418="$work/f2/gauge_21418.csv" --observed 21401="$work/f2/gauge_21401.csv" \
    --window-min 20 >"$work/i1.out" 2>"$work/i1.err"
check "invert runs" "[ $? -eq 0 ] && grep -q '^Inversion of 2 records over 2 unit sources' '$work/i1.out'"
check "invert finds the slips" "grep -q '^19,.*,2.000$' '$work/i/slips.csv' && grep -q '^20,.*,0.500$' '$work/i/slips.csv'"
for f in slips.csv fit.csv slip.png gauge_21413.csv forecast.csv stations.nc; do
    check "invert wrote $f" "[ -s '$work/i/$f' ]"
done
"$exe" invert "$db" --out "$work/x" --observed XYZ="$work/f/gauge_21418.csv" >/dev/null 2>"$work/i2.err"
check "a gauge not in the database is refused" "[ $? -eq 2 ] && grep -q 'no gauge XYZ' '$work/i2.err'"
head -3 "$work/f/gauge_21418.csv" > "$work/short.csv"
"$exe" invert "$db" --out "$work/x" --observed 21418="$work/short.csv" >/dev/null 2>"$work/i3.err"
check "a record that misses the window is refused" "[ $? -eq 2 ] && grep -q 'empty window' '$work/i3.err'"

# Refusals: an unknown unit, an earthquake off the database, a truncated unit file.
"$exe" combine "$db" --out "$work/x" --weights 7=1 >/dev/null 2>"$work/c3.err"
check "an unknown unit is refused" "[ $? -eq 2 ] && grep -q 'no unit source 7' '$work/c3.err'"
"$exe" combine "$db" --out "$work/x" --quake "lat=31,lon=132,depth=15,mw=7.5" >/dev/null 2>"$work/c4.err"
check "an earthquake off the database is refused" "[ $? -eq 2 ] && grep -q 'covers none' '$work/c4.err'"
head -c 4000 "$db/unit_0019.nc" > "$work/cut.nc" && mv "$work/cut.nc" "$db/unit_0019.nc"
"$exe" combine "$db" --out "$work/x" --weights 19=1 >/dev/null 2>"$work/c5.err"
check "a truncated unit file is named" "[ $? -eq 1 ] && grep -q 'unit_0019.nc' '$work/c5.err'"
check "no forecast was written after a refusal" "[ ! -e '$work/x' ]"
"$exe" build "$grid" --out "$db" --hours 0.75 --gauges "$darts" --ids 19-20 --resume --quiet >"$work/b6.out" 2>&1
check "--resume rebuilds a damaged file" "[ $? -eq 0 ] && grep -q '1 built, 1 kept' '$work/b6.out'"
"$exe" combine "$work/nothing" --out "$work/x" --weights 1=1 >/dev/null 2>"$work/c6.err"
check "a directory without a database is refused" "[ $? -eq 2 ] && grep -q 'not a forecast database' '$work/c6.err'"

[ $fails -eq 0 ] && echo "forecast tool: all checks passed"
exit $fails

#!/usr/bin/env bash
# fields.nc and map.png as scientists open them: xarray selects by latitude and
# longitude, GDAL reports the spherical Mercator georeferencing, GMT finds each value at
# the Mercator metres of its own projection, and all three read the same value at the
# same place. The station table carries coordinates. A reader that is not installed is
# skipped with a message (./test installs them).
# Usage: fields_readers_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR
set -u
batch="$1"
src="$2"
work="$3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "skipped: $*"; }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$batch" "$src/data/tsunami_data.bin" --sources "$src/data/examples/tohoku_megathrust.csv" --hours 1 --quiet \
    --out out --map extra/figure.png >run.txt 2>&1
rc=$?
[ "$rc" = 1 ] || fail "--map into a missing directory exited $rc, not 1"
grep -q "cannot write extra/figure.png" run.txt || fail "missing map directory not named: $(cat run.txt)"
mkdir extra
"$batch" "$src/data/tsunami_data.bin" --sources "$src/data/examples/tohoku_megathrust.csv" --hours 1 --quiet \
    --out out --map extra/figure.png >run.txt 2>&1 || fail "scenario failed: $(cat run.txt)"

# --- The map figure ------------------------------------------------------------------
for png in out/map.png extra/figure.png; do
    [ "$(head -c 8 "$png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$png is not a PNG"
    # IHDR: width and height, big-endian, at bytes 16 and 20.
    w=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    h=$(od -An -tu1 -j20 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    { [ "${w:-0}" -ge 800 ] && [ "${h:-0}" -ge 600 ] && [ "$w" -gt "$h" ]; } || fail "$png is ${w}x${h}, not a landscape map"
done
leftovers=$(ls -a out extra | grep -c 'tmp-' || true)
[ "$leftovers" = 0 ] || fail "temporary files left: $(ls -a out extra)"

# --- xarray --------------------------------------------------------------------------
py=""
for p in /usr/bin/python3 python3; do
    if command -v "$p" >/dev/null && "$p" -c 'import xarray, netCDF4' 2>/dev/null; then py="$p"; break; fi
done
xr_value=""
if [ -n "$py" ]; then
    if ! "$py" - out/fields.nc out/stations.csv >xarray.txt 2>&1 <<'PY'
import csv, sys
import numpy as np
import xarray as xr
ds = xr.open_dataset(sys.argv[1])
geo = ds.swap_dims(y="lat", x="lon")   # the recipe in the README
print("value", "%.6g" % float(geo.max_height.sel(lat=38.0, lon=142.5, method="nearest")))
# Unlifted sea and walls are missing values, not zeros.
assert float(ds.max_height.min()) >= 0.001, "max_height holds leftovers below 1 mm"
assert int(ds.max_height.isnull().sum()) > 0 and int(ds.arrival_time.isnull().sum()) > 0
with open(sys.argv[2], encoding="utf-8-sig") as f:
    rows = list(csv.DictReader(f))
assert ds.sizes["station"] == len(rows), (ds.sizes["station"], len(rows))
for k in (0, len(rows) // 2, len(rows) - 1):
    r, st = rows[k], ds.isel(station=k)
    assert int(st.station) == int(r["station_no"]), k
    assert int(st.station_zone) == int(r["forecast_zone_id"]), k
    assert str(st.station_zone_name.values) == r["forecast_zone_name"], k
    assert abs(float(st.station_peak) - float(r["max_height_m"])) <= 1e-5 * max(1.0, float(r["max_height_m"])), k
    a = float(st.station_arrival)
    assert (np.isnan(a) and r["arrival_s"] == "0") or a == float(r["arrival_s"]), k
    assert 20.0 < float(st.station_lat) < 50.0 and 115.0 < float(st.station_lon) < 160.0, k
print("stations", ds.sizes["station"])
# netCDF4-python reads the text variables as strings of their own, UTF-8 names included.
import netCDF4
with netCDF4.Dataset(sys.argv[1]) as nc:
    names = list(nc["station_zone_name"][:])
assert names == [r["forecast_zone_name"] for r in rows], names[:5]
assert any(ord(ch) > 127 for n in names for ch in n), "no UTF-8 zone name to check"
PY
    then
        fail "xarray: $(cat xarray.txt)"
    fi
    xr_value=$(sed -n 's/^value //p' xarray.txt)
else
    skip "xarray (Debian python3-xarray python3-netcdf4) is not installed"
fi

# --- GDAL ----------------------------------------------------------------------------
gdal_value=""
if command -v gdalinfo >/dev/null && command -v gdallocationinfo >/dev/null; then
    gdalinfo NETCDF:out/fields.nc:max_height >gdal.txt 2>&1 || fail "gdalinfo: $(cat gdal.txt)"
    grep -q 'Mercator' gdal.txt || fail "gdalinfo names no Mercator projection"
    grep -q 'ELLIPSOID\["Sphere",6371009,0' gdal.txt || fail "gdalinfo: not the sphere of 6371009 m"
    grep -q 'Pixel Size = (5720.96[0-9]*,-5720.96' gdal.txt || fail "gdalinfo pixel size: $(grep Pixel gdal.txt)"
    # West edge of column 0: the projected centre of column 0 less half a cell.
    grep -q 'Origin = (12665672.51' gdal.txt || fail "gdalinfo origin: $(grep Origin gdal.txt)"
    gdal_value=$(gdallocationinfo -wgs84 -valonly NETCDF:out/fields.nc:max_height 142.5 38.0 2>/dev/null)
    gdal_value=$(printf '%.6g' "$gdal_value")
else
    skip "GDAL (Debian gdal-bin) is not installed"
fi

# --- GMT -----------------------------------------------------------------------------
gmt_value=""
if command -v gmt >/dev/null; then
    gmt grdinfo "out/fields.nc?max_height" >gmt.txt 2>&1 || fail "gmt grdinfo: $(cat gmt.txt)"
    grep -q 'x_inc: 5720.96 ' gmt.txt || fail "gmt grdinfo x: $(grep x_min gmt.txt)"
    grep -q 'y_inc: 5720.96 ' gmt.txt || fail "gmt grdinfo y: $(grep y_min gmt.txt)"
    # GMT's own spherical Mercator puts the point on the same cell.
    gmt_value=$(echo "142.5 38.0" | gmt mapproject -R113/158/23/47 -Jm0/0/1:1 -Fe -C --PROJ_ELLIPSOID=sphere |
                gmt grdtrack -G"out/fields.nc?max_height" -nn | awk '{print $3}')
    gmt_value=$(printf '%.6g' "$gmt_value")
    gmt grdimage "out/fields.nc?max_height" -JX12c/0 -Cturbo -png gmt_draw >/dev/null 2>&1 || fail "gmt grdimage failed"
    [ -s gmt_draw.png ] || fail "gmt grdimage drew nothing"
else
    skip "GMT (Debian gmt) is not installed"
fi

# --- One value, one place ------------------------------------------------------------
values=$(printf '%s\n' "$xr_value" "$gdal_value" "$gmt_value" | grep -v '^$' | sort -u)
[ "$(printf '%s\n' "$values" | grep -c .)" -le 1 ] ||
    fail "readers disagree at 38.0 N 142.5 E: xarray $xr_value, GDAL $gdal_value, GMT $gmt_value"
echo "max_height at 38.0 N 142.5 E: xarray ${xr_value:-skipped}, GDAL ${gdal_value:-skipped}, GMT ${gmt_value:-skipped}"

if [ "$failures" = 0 ]; then echo "fields readers: all checks passed"; exit 0; fi
echo "fields readers: $failures check(s) failed"
exit 1

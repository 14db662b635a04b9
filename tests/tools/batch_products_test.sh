#!/usr/bin/env bash
# The forecast products of the 2011 example read by the usual tools: gdalinfo on the
# GeoTIFFs (Mercator, corners of --info), ogrinfo on the GeoJSON lines and points and on
# the KML (GDAL's KML readers), xmllint on the KML; forecast.csv with the Sanriku zones
# at the highest level; bad options and a file that cannot be written.
# Usage: batch_products_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR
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

rc=$(run "$batch" "$grid" --sources "$scenario" --hours 2 --quiet --origin-time 2011-03-11T05:46:24Z \
     --isochrone-min 10 --out out)
[ "$rc" = 0 ] || fail "run exited $rc: $(cat err.txt)"
for f in forecast.csv forecast.geojson arrival.geojson max_height.tif arrival.tif forecast.kml forecast_overlay.png; do
    [ -s "out/$f" ] || fail "missing out/$f"
done
ls out/*.tmp* out/.*tmp* 2>/dev/null && fail "temporary files left in out/"

# forecast.csv: Iwate (10) and Miyagi (11) along Sanriku at the highest level.
head -n 1 out/forecast.csv | grep -qx "forecast_zone_id,forecast_zone_name,level,max_height_m,max_station_no,first_arrival_s,first_arrival_utc,arrival_station_no,station_count" ||
    fail "forecast.csv header: $(head -n 1 out/forecast.csv)"
for z in 10 11; do
    grep -q "^$z,\"[^\"]*\",major,[0-9.]*,[0-9]*,[0-9]*,2011-03-11T0[0-9]:[0-9][0-9]:[0-9][0-9]Z," out/forecast.csv ||
        fail "zone $z not major with a UTC arrival: $(grep "^$z," out/forecast.csv)"
done

if command -v gdalinfo >/dev/null; then
    "$batch" "$grid" --info >info.txt
    extent=$(sed -n 's/^extent: \(.*\)$/\1/p' info.txt)   # 113.905 to 157.637 E, 23.885 to 46.323 N
    read -r w _ e _ s _ n _ <<<"$(echo "$extent" | tr -d ',')"
    for tif in max_height arrival; do
        gdalinfo -json "out/$tif.tif" >"$tif.json" || { fail "gdalinfo cannot read $tif.tif"; continue; }
        /usr/bin/python3 - "$tif.json" "$w" "$e" "$s" "$n" >py.txt 2>&1 <<'PY' || fail "$tif.tif: $(cat py.txt)"
import json, sys
info = json.load(open(sys.argv[1]))
w, e, s, n = map(float, sys.argv[2:])
assert "Mercator" in info["coordinateSystem"]["wkt"], "no Mercator projection"
assert info["size"] == [850, 540], info["size"]
poly = info["wgs84Extent"]["coordinates"][0]
lons = [p[0] for p in poly]; lats = [p[1] for p in poly]
for got, want in ((min(lons), w), (max(lons), e), (min(lats), s), (max(lats), n)):
    assert abs(got - want) < 0.0006, (got, want)   # --info prints three decimals
band = info["bands"][0]
assert band["noDataValue"] == -9999, band
PY
    done
    gdalinfo -stats out/max_height.tif | grep -q "STATISTICS_MAXIMUM=" || fail "gdalinfo -stats found no heights"
fi

if command -v ogrinfo >/dev/null; then
    ogrinfo -ro -al -so out/arrival.geojson >lines.txt 2>&1 || fail "ogrinfo cannot read arrival.geojson"
    grep -q "Geometry: Line String" lines.txt || fail "arrival.geojson is not lines: $(cat lines.txt)"
    grep -q "minute: Integer" lines.txt || fail "arrival.geojson lines have no minute"
    count=$(sed -n 's/^Feature Count: //p' lines.txt)
    [ "${count:-0}" -ge 10 ] || fail "arrival.geojson has ${count:-0} lines"
    ogrinfo -ro -al out/arrival.geojson | sed -n 's/^  minute (Integer) = //p' | sort -un >minutes.txt
    awk '$1 % 10 != 0 || $1 < 10 || $1 > 120 {bad = 1} END {exit bad}' minutes.txt ||
        fail "isochrone minutes not every 10 up to 120: $(tr '\n' ' ' <minutes.txt)"
    ogrinfo -ro -al -so out/forecast.geojson >points.txt 2>&1 || fail "ogrinfo cannot read forecast.geojson"
    grep -q "Geometry: Point" points.txt || fail "forecast.geojson is not points"
    grep -q "level: String" points.txt || fail "forecast.geojson points have no level"
    # The KML through GDAL's KML readers (libkml or the expat KML driver).
    ogrinfo -ro out/forecast.kml >kml.txt 2>&1 || fail "ogrinfo cannot read forecast.kml: $(cat kml.txt)"
    grep -q "Stations" kml.txt && grep -q "Arrival isochrones" kml.txt || fail "forecast.kml layers: $(cat kml.txt)"
fi
if command -v xmllint >/dev/null; then
    xmllint --noout out/forecast.kml 2>xml.txt || fail "forecast.kml is not well-formed XML: $(cat xml.txt)"
fi

# --- Bad options and a file that cannot be written ----------------------------------
for bad in "--levels 1,0.5,3" "--levels 0.2,1" "--isochrone-min 0" "--isochrone-min 2000"; do
    # shellcheck disable=SC2086
    rc=$(run "$batch" "$grid" --steps 1 $bad --out bad)
    [ "$rc" = 2 ] || fail "$bad exited $rc"
done
mkdir -p blocked/forecast.kml
rc=$(run "$batch" "$grid" --steps 4 --quiet --out blocked)
[ "$rc" = 1 ] || fail "an unwritable forecast.kml exited $rc"
grep -qF "cannot write blocked/forecast.kml: " err.txt || fail "the failure does not name the file: $(cat err.txt)"

[ "$failures" = 0 ] && echo "batch products: all checks passed"
exit $((failures > 0))

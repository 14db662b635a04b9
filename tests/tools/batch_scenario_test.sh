#!/usr/bin/env bash
# tsunami_batch end to end: a scenario on the shipped grid and example source, the
# result files, identical results for one and eight threads, and the command-line
# errors with their exit codes.
# Usage: batch_scenario_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR
set -u
batch="$1"
src="$2"
work="$3"
grid="$src/data/tsunami_data.bin"
scenario="$src/data/examples/tohoku_megathrust.csv"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# Exit code of a command, its output kept in out.txt / err.txt.
run() { "$@" >out.txt 2>err.txt; echo $?; }

# --- One scenario, one and eight threads -------------------------------------------
for t in 1 8; do
    rc=$(run "$batch" "$grid" --sources "$scenario" --hours 1 --threads "$t" --quiet --wave-speed specified \
        --out "out$t" --raw "out$t/raw")
    [ "$rc" = 0 ] || fail "scenario with --threads $t exited $rc: $(cat err.txt)"
    grep -q '^Done: 240 steps, 1.00 model hours' out.txt || fail "summary line: $(cat out.txt)"
done
for f in stations.csv stations_forecast_zones.csv fields.nc; do
    [ -s "out1/$f" ] || fail "missing out1/$f"
done
for f in eta.f32 vel.f32 cur.f32 max.f32 arrival.i32 land.u8 solid.u8 east_open.u8 solver_depth.f32 \
         src_height.f32 src_delay.i32 src_injected.f32 station_peak.f32 station_arrival.i32 \
         station_sample_cell.i32 station_zone.i32 station_flag.u8 meta.json; do
    [ -e "out1/raw/$f" ] || fail "missing raw array $f"
done
for f in stations.csv stations_forecast_zones.csv raw/eta.f32 raw/vel.f32 raw/max.f32 raw/arrival.i32 \
         raw/src_injected.f32 raw/station_peak.f32 raw/station_arrival.i32 raw/meta.json; do
    cmp -s "out1/$f" "out8/$f" || fail "$f differs between 1 and 8 threads"
done
grep -q '"time_s": 3600' out1/raw/meta.json || fail "meta.json: $(cat out1/raw/meta.json)"
cells=$(sed -n 's/.*"nx": \([0-9]*\), "ny": \([0-9]*\).*/\1 \2/p' out1/raw/meta.json)
read -r nx ny <<<"$cells"
[ "$(stat -c %s out1/raw/eta.f32)" = $((nx * ny * 4)) ] || fail "eta.f32 is not nx * ny floats"

# Stations on the coast facing the source (zones 10 to 12) see the wave within the hour.
arrived=$(awk -F, 'NR > 1 && $8 >= 10 && $8 <= 12 && $11 > 0' out1/stations.csv | wc -l)
[ "$arrived" -gt 5 ] || fail "only $arrived stations of zones 10-12 have an arrival"
[ "$(head -c 3 out1/stations.csv | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "stations.csv has no byte-order mark"
[ "$(wc -l <out1/stations_forecast_zones.csv)" = 93 ] || fail "zone file does not have 92 zones"

if command -v ncdump >/dev/null; then
    ncdump -h out1/fields.nc >header.txt || fail "ncdump cannot read fields.nc"
    grep -q ':Conventions = "CF-1.8"' header.txt || fail "fields.nc: no CF-1.8"
    # What made the file.
    for v in ":history = \"tsunami_batch $grid --sources $scenario --hours 1 --threads 1 --quiet --wave-speed specified --out out1 --raw out1/raw\"" \
             ":grid_file = \"$grid\"" ":source_files = \"$scenario\"" ':model_hours = 1.' \
             'max_height:valid_min = 0.001'; do
        grep -qF -- "$v" header.txt || fail "fields.nc header lacks: $v"
    done
    for v in "double lat(y)" "double lon(x)" "float depth(y, x)" "float max_height(y, x)" \
             "int arrival_time(y, x)" "float eta(y, x)" 'max_height:units = "m"' \
             'arrival_time:units = "s"' 'lat:units = "degrees_north"' 'lon:units = "degrees_east"'; do
        grep -qF "$v" header.txt || fail "fields.nc header lacks: $v"
    done
fi

# --- The wave speed and the two switches: named in the files and the summary line ---
# The physical speed is the default; the specified one is a different field.
rc=$(run "$batch" "$grid" --sources "$scenario" --steps 40 --quiet --wave-speed physical --out phys --raw phys/raw)
[ "$rc" = 0 ] || fail "--wave-speed physical exited $rc: $(cat err.txt)"
grep -q ', physical wave speed$' out.txt || fail "summary line does not name the physical speed: $(cat out.txt)"
grep -qF '"wave_speed": "physical", "height_decay": "on", "coastal_absorption": "on"}' phys/raw/meta.json ||
    fail "meta.json: $(cat phys/raw/meta.json)"
grep -qF '"wave_speed": "specified"' out1/raw/meta.json || fail "a specified run's meta.json: $(cat out1/raw/meta.json)"
rc=$(run "$batch" "$grid" --sources "$scenario" --steps 40 --quiet --raw default/raw)
cmp -s default/raw/eta.f32 phys/raw/eta.f32 || fail "the default wave speed is not the physical one"
rc=$(run "$batch" "$grid" --sources "$scenario" --steps 40 --quiet --wave-speed specified --raw specified/raw)
grep -q ', specified wave speed$' out.txt || fail "summary line does not name the specified speed: $(cat out.txt)"
cmp -s specified/raw/eta.f32 phys/raw/eta.f32 && fail "the physical and the specified wave speed give the same field"
rc=$(run "$batch" "$grid" --sources "$scenario" --steps 40 --quiet --height-decay off --coastal-absorption=off \
    --out undamped --raw undamped/raw)
[ "$rc" = 0 ] || fail "--height-decay off --coastal-absorption=off exited $rc: $(cat err.txt)"
grep -q ', physical wave speed, height decay off, coastal absorption off$' out.txt ||
    fail "summary line does not name the switches: $(cat out.txt)"
grep -qF '"height_decay": "off", "coastal_absorption": "off"}' undamped/raw/meta.json ||
    fail "meta.json: $(cat undamped/raw/meta.json)"
cmp -s undamped/raw/eta.f32 phys/raw/eta.f32 && fail "decay and absorption off change nothing"
if command -v ncdump >/dev/null; then
    ncdump -h phys/fields.nc | grep -qF ':wave_speed = "physical"' || fail "fields.nc does not name the physical speed"
    grep -qF ':wave_speed = "specified"' header.txt || fail "a specified fields.nc does not name its speed"
    ncdump -h undamped/fields.nc | grep -qF ':height_decay = "off"' || fail "fields.nc does not name the decay"
    ncdump -h undamped/fields.nc | grep -qF ':coastal_absorption = "off"' || fail "fields.nc does not name the absorption"
fi

# --- The grid summary -----------------------------------------------------------------
rc=$(run "$batch" "$grid" --info)
[ "$rc" = 0 ] || fail "--info exited $rc"
grep -q '^extent: 113\.905 to 157\.637 E, 23\.885 to 46\.323 N$' out.txt || fail "--info extent: $(cat out.txt)"
grep -q '^cell size at the centre row (35\.89 N): 4\.635 km$' out.txt || fail "--info cell size: $(cat out.txt)"
grep -q '^sea depths: 10\.0 to [0-9.]* m over 322569 cells$' out.txt || fail "--info depths: $(cat out.txt)"

# --- Presets: the scenario saved, run again from the preset, saved again -------------
rc=$(run "$batch" "$grid" --sources "$scenario" --steps 40 --quiet --save-preset p1.csv --out csvrun)
[ "$rc" = 0 ] || fail "--save-preset exited $rc: $(cat err.txt)"
[ "$(head -c 3 p1.csv | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "preset has no byte-order mark"
[ "$(grep -c '^SOURCE,' p1.csv)" = "$(grep -c '^[0-9]' "$scenario")" ] || fail "preset rows differ from the CSV"
rc=$(run "$batch" "$grid" --preset p1.csv --steps 40 --save-preset p2.csv --out presetrun)
[ "$rc" = 0 ] || fail "--preset exited $rc: $(cat err.txt)"
grep -q 'Loaded preset and applied [0-9]* source point(s); rebuilt 0 from slip+depth.' err.txt ||
    fail "no load note, or heights of CSV nodes rebuilt from slip: $(cat err.txt)"
# The preset gives back the scenario: the same stations, peaks and arrivals.
cmp -s csvrun/stations.csv presetrun/stations.csv || fail "a run from the saved preset differs from the CSV run"
rc=$(run "$batch" "$grid" --preset p2.csv --steps 0 --quiet --save-preset p3.csv)
cmp -s p2.csv p3.csv || fail "a preset loaded and saved again changes"
# A preset followed by a source CSV: the CSV's nodes are appended to the preset's.
rc=$(run "$batch" "$grid" --preset p2.csv --sources "$scenario" --steps 0 --quiet --save-preset p4.csv)
[ "$(grep -c '^SOURCE,' p4.csv)" = $(($(grep -c '^SOURCE,' p2.csv) * 2)) ] || fail "--sources after --preset"
rc=$(run "$batch" "$grid" --preset no_such_preset.csv --steps 1 --quiet)
[ "$rc" = 1 ] || fail "unreadable preset exited $rc"
grep -q 'Failed to load preset. (cannot open no_such_preset.csv: ' err.txt || fail "unreadable preset: $(cat err.txt)"
printf 'SOURCE,10,10,0.5,15\nSOURCE,10,11,nan,15\n' >bad.csv
rc=$(run "$batch" "$grid" --preset bad.csv --steps 0 --quiet)
[ "$rc" = 0 ] || fail "a preset with a refused row exited $rc"
grep -q 'Skipped 1 unusable line(s), first at line 2.' err.txt || fail "refused row not reported: $(cat err.txt)"
# A preset that holds no preset row, or a finite-fault grid that places nothing, is no
# source: refused with the file's name instead of a run without sources.
: > empty_preset.csv
printf 'hello world\nno rows here\n' > garbage_preset.csv
printf 'PARAM,fault_dip_deg,30\n' | iconv -f UTF-8 -t UTF-16 > utf16_preset.csv
for p in empty_preset.csv garbage_preset.csv utf16_preset.csv "$grid"; do
    rc=$(run "$batch" "$grid" --sources "$scenario" --preset "$p" --steps 1 --quiet)
    [ "$rc" = 1 ] || fail "preset $p with no rows exited $rc"
    grep -q "$p: no preset rows" err.txt || fail "preset $p: $(cat err.txt)"
done
rc=$(run "$batch" "$grid" --quickff "$grid" --at 553,328 --steps 1 --quiet)
[ "$rc" = 1 ] || fail "--quickff of the grid file exited $rc"
grep -q "$grid: no source cell placed at 553,328" err.txt || fail "--quickff of the grid file: $(cat err.txt)"
rc=$(run "$batch" "$grid" --sources "$scenario" --steps 0 --quiet --save-preset blocked_dir/p.csv)
[ "$rc" = 1 ] || fail "--save-preset into a missing directory exited $rc"
grep -q 'Failed to save preset. (cannot write blocked_dir/p.csv: ' err.txt || fail "save failure: $(cat err.txt)"

# Lines and nodes a run passes over are reported, also in a quiet run.
printf '553,328,1,0\n554,328,1,7.5\n0,0,1,0\n' >skips.csv
rc=$(run "$batch" "$grid" --sources skips.csv --steps 1 --quiet)
[ "$rc" = 0 ] || fail "a sources file with a skipped line exited $rc"
grep -q 'Skipped 1 unusable line(s), first at line 2: delay_s is not a whole number of seconds.' err.txt ||
    fail "skipped line not reported: $(cat err.txt)"
grep -q '1 node(s) outside the grid or on land have no effect, first at line 3.' err.txt ||
    fail "node on land not reported: $(cat err.txt)"

# --- Failures and usage --------------------------------------------------------------
rc=$(run "$batch" "$grid" --sources no_such_file.csv --steps 1 --quiet)
[ "$rc" = 1 ] || fail "unreadable source CSV exited $rc"
grep -qx 'Failed to load source CSV.' err.txt || fail "unreadable source CSV message: $(cat err.txt)"

for args in "" "$grid --steps 4 --hours 1" "$grid --steps -1" "$grid --hours 0" "$grid --threads 0" \
            "$grid --bogus" "$grid --out" "$grid --wave-speed fast" "$grid --height-decay no" \
            "$grid --coastal-absorption"; do
    # shellcheck disable=SC2086
    rc=$(run "$batch" $args)
    [ "$rc" = 2 ] || fail "'$args' exited $rc, not 2"
    if [ -z "$args" ]; then
        grep -q '^Usage: tsunami_batch' err.txt || fail "no arguments printed no usage"
    else
        # The reason and a pointer, not the whole usage.
        [ "$(wc -l <err.txt)" = 2 ] || fail "'$args' printed more than the reason: $(cat err.txt)"
        grep -qx "Run 'tsunami_batch --help' for the options." err.txt || fail "'$args' gave no pointer: $(cat err.txt)"
    fi
done
# Every option of the help text on a line of its own, its text two blanks or more away.
rc=$(run "$batch" --help)
grep -E '^  -' out.txt | grep -Ev '^  --[a-z-]+( [^ ]+)?( {2,}[^ -].*)?$' >crowded.txt
[ ! -s crowded.txt ] || fail "help lines with options run together: $(cat crowded.txt)"

rc=$(run "$batch" --help)
[ "$rc" = 0 ] || fail "--help exited $rc"
for o in --sources --preset --save-preset --coast-override --steps --hours --no-transmit-cap --wave-speed --height-decay --coastal-absorption --threads --out --raw --quiet --info --help; do
    grep -q -- "$o" out.txt || fail "--help does not mention $o"
done

# A sources file that gives no node (garbage, or the grid file by mistake) is an error
# named after the file, before anything is written.
printf 'garbage\nnot,a,source\n' >garbage.csv
for bad in garbage.csv "$grid"; do
    rc=$(run "$batch" "$grid" --sources "$bad" --steps 1 --quiet --out "no_out")
    [ "$rc" = 1 ] || fail "sources file $bad without source lines exited $rc"
    grep -qF "tsunami_batch: $bad: no source lines (expected grid_x,grid_y,height_m,delay_s)" err.txt ||
        fail "sources file without lines: $(cat err.txt)"
    [ ! -e no_out ] || fail "--out was created although the sources file gave no node"
done
rc=$(run "$batch" "$grid" --sources no_such_file.csv --steps 1 --quiet)
grep -qx 'tsunami_batch: no_such_file.csv: No such file or directory' err.txt || fail "missing sources file not named: $(cat err.txt)"
# A grid file that cannot be loaded: the loader's message, then its name.
rc=$(run "$batch" garbage.csv --steps 1 --quiet)
[ "$rc" = 1 ] || fail "garbage grid file exited $rc"
[ "$(head -1 err.txt)" = "Error: data file magic does not match TSUNAMI_SIM_V1" ] || fail "grid loader message: $(cat err.txt)"
grep -qx 'tsunami_batch: garbage.csv: cannot load the grid file' err.txt || fail "grid file not named: $(cat err.txt)"

touch blocked
rc=$(run "$batch" "$grid" --steps 1 --quiet --out blocked)
[ "$rc" = 1 ] || fail "--out onto a file exited $rc"

if [ "$failures" = 0 ]; then echo "batch scenario: all checks passed"; exit 0; fi
echo "batch scenario: $failures check(s) failed"
exit 1

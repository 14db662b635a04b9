#!/usr/bin/env bash
# The --out directory holds one whole run or says it holds none: a run that fails on
# its inputs changes nothing there (the previous outbox included); runs killed at
# random moments leave every result file whole, old or new, and run.json only beside
# the files of the run it names; the next run leaves no temporary file.
# Usage: batch_out_dir_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR [KILLS]
set -u
batch="$1"
src="$2"
work="$3"
kills="${4:-20}"
grid="$src/data/tsunami_data.bin"
scenario="$src/data/examples/tohoku_megathrust.csv"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
results="stations.csv stations_forecast_zones.csv fields.nc max_wave.png map.png"

# Two runs told apart by their length: A (0.5 h) and B (0.25 h).
run_a() { "$batch" "$grid" --sources "$scenario" --hours 0.5 --quiet --out "$1"; }
run_b() { "$batch" "$grid" --sources "$scenario" --hours 0.25 --quiet --out "$1"; }
# Both written as "--out out" and moved, since fields.nc names its command line.
start=$(date +%s%N)
run_a out >/dev/null 2>&1 || fail "reference run A"
took_ms=$((($(date +%s%N) - start) / 1000000))
mv out ref_a
run_b out >/dev/null 2>&1 || fail "reference run B"
mv out ref_b
grep -q '"model_hours": 0.5,' ref_a/run.json || fail "run.json of A: $(cat ref_a/run.json)"
for f in $results qorva_ws_outbox.jsonl; do
    grep -q "\"name\": \"$f\", \"bytes\": $(stat -c %s "ref_a/$f")}" ref_a/run.json || fail "run.json does not list $f"
done

# --- A run that fails on its inputs changes nothing in --out ------------------------
printf 'not,a,grid\n' > empty_grid.csv
cp -r ref_a out
for args in "--preset /nonexistent" "--quickff /nonexistent --at 300,300" "--quickff empty_grid.csv --at 300,300" \
            "--timeseries 99999" "--sources /dev/zero" "--map /proc/m.png"; do
    # shellcheck disable=SC2086
    "$batch" "$grid" --sources "$scenario" --hours 0.5 --quiet --out out $args >/dev/null 2>err.txt
    rc=$?
    [ "$rc" != 0 ] || fail "$args: exited 0"
    diff -r ref_a out >/dev/null || fail "$args (exit $rc): --out changed: $(diff -rq ref_a out | head -3)"
done

# --- Kills at random moments ----------------------------------------------------------
# Each result file in out must be whole: A's or B's. run.json, when there, must name
# the run whose files are all there.
check_whole() {   # LABEL
    local f
    for f in $results; do
        [ -e "out/$f" ] || continue
        cmp -s "out/$f" "ref_a/$f" || cmp -s "out/$f" "ref_b/$f" || fail "$1: $f is neither A's nor B's"
    done
    if [ -e out/run.json ]; then
        local ref=ref_b
        grep -q '"model_hours": 0.5,' out/run.json && ref=ref_a
        for f in $results; do
            cmp -s "out/$f" "$ref/$f" || fail "$1: run.json names $ref but $f is not its file"
        done
    fi
}
rm -rf out && cp -r ref_a out
limit_ms=$((took_ms + took_ms / 5))
for i in $(seq 1 "$kills"); do
    hours=0.25
    [ $((i % 2)) = 0 ] && hours=0.5
    # The program itself in the background (not a function: $! would be a subshell).
    "$batch" "$grid" --sources "$scenario" --hours $hours --quiet --out out >/dev/null 2>&1 &
    pid=$!
    delay_ms=$((RANDOM % limit_ms))
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    check_whole "kill $i after $delay_ms ms"
done
# Leftovers of the killed runs go when the next run starts there.
run_a out >/dev/null 2>err.txt || fail "run after the kills: $(cat err.txt)"
leftovers=$(ls -A out | grep -F '.tmp-')
[ -z "$leftovers" ] || fail "temporary files left after the next run: $leftovers"
diff -r -x run.json ref_a out >/dev/null || fail "the run after the kills: $(diff -rq ref_a out)"
grep -q '"model_hours": 0.5,' out/run.json || fail "run.json after the kills: $(cat out/run.json)"

[ "$failures" = 0 ] || { echo "out dir: $failures check(s) failed"; exit 1; }
echo "out dir: ok ($kills kills within $limit_ms ms of a start)"

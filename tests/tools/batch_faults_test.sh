#!/usr/bin/env bash
# tsunami_batch when its outputs cannot be written: an output directory that takes no
# files (found before the run), a disk that fills up (older result files stay as they
# were, no temporary file is left), and an outbox that refuses every report, with the
# model clock and with the real one (the run ends with exit 1 and says how many reports
# were not sent instead of waiting for ever; a directory in the outbox's place is
# refused before the run).
# Usage: batch_faults_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR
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

# --- An output directory that takes no files: refused before the run --------------
if [ "$(id -u)" = 0 ]; then
    readonly_dir=/proc           # even root cannot make files there
else
    mkdir -p ro && chmod 555 ro && readonly_dir="$work/ro"
fi
for opt in --out --raw; do
    rc=$(run "$batch" "$grid" --sources "$scenario" --hours 1 --quiet "$opt" "$readonly_dir")
    [ "$rc" = 1 ] || fail "$opt $readonly_dir exited $rc"
    grep -q "cannot write to directory $readonly_dir: " err.txt || fail "$opt message: $(cat err.txt)"
    grep -q '^Done' out.txt && fail "$opt $readonly_dir: the run went ahead"
done

# --- A full disk: older files stay, nothing half-written ---------------------------
# ulimit -f makes every file longer than the limit fail with EFBIG, as a full disk does.
mkdir -p full/raw
echo "older stations" > full/stations.csv
echo "older eta" > full/raw/eta.f32
rc=$( (trap '' XFSZ; ulimit -f 16; run "$batch" "$grid" --sources "$scenario" --hours 1 --quiet --out full) )
[ "$rc" = 1 ] || fail "full disk (--out) exited $rc"
grep -q "stations.csv" err.txt || fail "full disk message: $(cat err.txt)"
[ "$(cat full/stations.csv)" = "older stations" ] || fail "stations.csv was replaced by a partial file"
rc=$( (trap '' XFSZ; ulimit -f 1024; run "$batch" "$grid" --sources "$scenario" --hours 1 --quiet --raw full/raw) )
[ "$rc" = 1 ] || fail "full disk (--raw) exited $rc"
grep -q "cannot write .*eta.f32: File too large" err.txt || fail "full disk --raw message: $(cat err.txt)"
[ "$(cat full/raw/eta.f32)" = "older eta" ] || fail "eta.f32 was replaced by a partial file"
leftovers=$(find full -name '*.tmp-*')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"

# --- map.png on a disk that fills while GMT draws ------------------------------------
# GMT and Ghostscript stop on a full disk and still report success; a cut PNG must
# never be renamed into place. Needs a small tmpfs (root); skipped where mounting fails.
mkdir -p tiny
if mount -t tmpfs -o size=100k tmpfs tiny 2>/dev/null; then
    umount tiny
    rc=$(run "$batch" "$grid" --sources "$scenario" --hours 1 --quiet --map whole.png)
    [ "$rc" = 0 ] || fail "map on a roomy disk exited $rc: $(cat err.txt)"
    seen_fail=0
    # From far too small to roomy: each run either fails saying so, leaving nothing, or
    # leaves the same whole map as the roomy disk.
    for kb in 100 1000 2150 2200 2250 2300 2350 3000; do
        mount -t tmpfs -o size=${kb}k tmpfs tiny || { fail "mount ${kb}k"; continue; }
        rc=$(run "$batch" "$grid" --sources "$scenario" --hours 1 --quiet --map tiny/m.png)
        if [ "$rc" = 0 ]; then
            cmp -s tiny/m.png whole.png || fail "${kb}k: exit 0 with a map unlike the whole one ($(stat -c %s tiny/m.png 2>&1))"
        else
            seen_fail=1
            [ "$rc" = 1 ] || fail "${kb}k: exited $rc"
            grep -q "cannot write tiny/m.png: " err.txt || fail "${kb}k: message: $(tail -2 err.txt)"
            [ ! -e tiny/m.png ] || fail "${kb}k: a failed map left tiny/m.png"
        fi
        [ -z "$(ls -A tiny | grep -v '^m.png$')" ] || fail "${kb}k: left behind: $(ls -A tiny)"
        umount tiny
    done
    [ "$seen_fail" = 1 ] || fail "no disk size was small enough to fail the map"
else
    echo "skipped: map.png on a full disk (cannot mount a tmpfs here)"
fi

# --- An outbox that cannot be written: refused before the run -----------------------
# A directory in its place was once found only after the whole run, by the clock
# that waited for its reports.
mkdir -p outbox_model/qorva_ws_outbox.jsonl outbox_wall/qorva_ws_outbox.jsonl
rc=$(run "$batch" "$grid" --sources "$scenario" --hours 2 --quiet --out outbox_model)
[ "$rc" = 1 ] || fail "model clock, outbox a directory: exited $rc"
grep -q "cannot write outbox_model/qorva_ws_outbox.jsonl: Is a directory" err.txt ||
    fail "model clock outbox message: $(cat err.txt)"
grep -q '^Done' out.txt && fail "model clock, outbox a directory: the run went ahead"
rc=$(run timeout 120 "$batch" "$grid" --sources "$scenario" --hours 2 --quiet --clock wall --start-delay 604800 \
     --out outbox_wall)
[ "$rc" = 1 ] || fail "wall clock, outbox a directory: exited $rc (124 is the test's time limit)"
grep -q "cannot write outbox_wall/qorva_ws_outbox.jsonl: Is a directory" err.txt ||
    fail "wall clock outbox message: $(cat err.txt)"

[ "$failures" = 0 ] || exit 1
echo "batch faults: all checks passed"

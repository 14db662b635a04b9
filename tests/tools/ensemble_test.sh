#!/usr/bin/env bash
# Ensembles end to end: a list of small scenarios run in one process and, where MPI is
# there, over three ranks; every file of every scenario equals that of a single run
# with --out OUT/NAME, byte for byte; the tables agree; a failing scenario is a row of
# its own; bad lists are refused with their line number before anything runs.
# Usage: ensemble_test.sh TSUNAMI_BATCH TSUNAMI_BATCH_MPI|- SOURCE_DIR WORK_DIR
set -u
batch="$1"
batch_mpi="$2"
src="$3"
work="$4"
grid="$src/data/tsunami_data.bin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
awk -F, 'NR == 1 || /^#/ { print; next } { printf "%d,%d,%.2f,%d\n", $1 + 3, $2 + 9, $3, $4 }' \
    "$src/data/examples/tohoku_megathrust.csv" > shifted.csv
awk -F, 'NR == 1 || /^#/ { print; next } { printf "%d,%d,%.2f,%d\n", $1, $2, $3 * 0.5, $4 }' \
    "$src/data/examples/tohoku_megathrust.csv" > "half heights.csv"
cp "$src/data/examples/tohoku_megathrust.csv" tohoku.csv
cp "$src/data/examples/tohoku_2011_quickff.csv" quickff.csv
"$batch" "$grid" --sources shifted.csv --steps 0 --save-preset preset.csv --quiet >/dev/null 2>&1
cat > list.txt <<'LIST'
# eight small scenarios of every kind and one that cannot be read
tohoku     --sources tohoku.csv --steps 160
shifted    --sources shifted.csv --steps 60 --wave-speed specified
half       --sources "half heights.csv" --steps 70 --start-delay 30 --height-decay off --coastal-absorption off
both       --sources tohoku.csv --sources shifted.csv --steps 50
empty      --steps 20
preset     --preset preset.csv --steps 60
quickff    --quickff quickff.csv --at 553,328 --strike 195 --steps 60
series     --sources tohoku.csv --steps 60 --timeseries 3,17,120
missing    --sources no_such_file.csv --steps 10
LIST
names="tohoku shifted half both empty preset quickff series"

# Single runs, the reference.
"$batch" "$grid" --sources tohoku.csv --steps 160 --out single/tohoku --quiet >/dev/null 2>&1
"$batch" "$grid" --sources shifted.csv --steps 60 --wave-speed specified --out single/shifted --quiet >/dev/null 2>&1
"$batch" "$grid" --sources "half heights.csv" --steps 70 --start-delay 30 --height-decay off --coastal-absorption off --out single/half --quiet >/dev/null 2>&1
"$batch" "$grid" --sources tohoku.csv --sources shifted.csv --steps 50 --out single/both --quiet >/dev/null 2>&1
"$batch" "$grid" --steps 20 --out single/empty --quiet >/dev/null 2>&1
"$batch" "$grid" --preset preset.csv --steps 60 --out single/preset --quiet >/dev/null 2>&1
"$batch" "$grid" --quickff quickff.csv --at 553,328 --strike 195 --steps 60 --out single/quickff --quiet >/dev/null 2>&1
"$batch" "$grid" --sources tohoku.csv --steps 60 --timeseries 3,17,120 --out single/series --quiet >/dev/null 2>&1

same_as_single() {   # OUT LABEL
    for n in $names; do
        # run.json names its own run (times, process) and fields.nc its command line
        # (history); every result is the same.
        diff -r -x run.json -x fields.nc "single/$n" "$1/$n" >/dev/null || fail "$2: files of $n differ from its single run"
        [ -s "$1/$n/run.json" ] || fail "$2: $n has no run.json"
        cmp -s <(ncdump "single/$n/fields.nc" | grep -v ':history = ') <(ncdump "$1/$n/fields.nc" | grep -v ':history = ') ||
            fail "$2: fields.nc of $n differs from its single run"
    done
}

"$batch" "$grid" --ensemble list.txt --out seq --threads 2 --quiet >seq.txt 2>seq_err.txt
rc=$?
[ "$rc" = 1 ] || fail "sequential ensemble with a failing scenario exited $rc, not 1: $(cat seq_err.txt)"
same_as_single seq sequential
[ "$(wc -l < seq/ensemble.csv)" = 10 ] || fail "ensemble.csv rows: $(cat seq/ensemble.csv)"
head -1 seq/ensemble.csv | grep -q '^scenario,status,model_hours,wall_s,' || fail "ensemble.csv header"
grep -q '^tohoku,ok,0.666667,' seq/ensemble.csv || fail "tohoku row: $(grep ^tohoku seq/ensemble.csv)"
grep -q '^missing,failed,.*"no_such_file.csv: ' seq/ensemble.csv || fail "failed row: $(grep ^missing seq/ensemble.csv)"
[ -s seq/logs/missing.log ] || fail "no log of the failed scenario"
grep -q '^tohoku,7,' seq/ensemble_zones.csv || fail "zone rows of tohoku: $(head -3 seq/ensemble_zones.csv)"

# Four scenarios at once on threads of one process: every file as in a single run, the
# same tables (but the wall seconds), the failure's row and log.
"$batch" "$grid" --ensemble list.txt --out jobs --jobs 4 --threads 2 --quiet >jobs.txt 2>jobs_err.txt
rc=$?
[ "$rc" = 1 ] || fail "ensemble --jobs 4 with a failing scenario exited $rc, not 1: $(cat jobs_err.txt)"
same_as_single jobs "--jobs 4"
diff <(cut -d, -f1-3,5- seq/ensemble.csv) <(cut -d, -f1-3,5- jobs/ensemble.csv) >/dev/null ||
    fail "ensemble.csv of --jobs 4 differs: $(cat jobs/ensemble.csv)"
cmp -s seq/ensemble_zones.csv jobs/ensemble_zones.csv || fail "ensemble_zones.csv of --jobs 4 differs"
cmp -s seq/logs/missing.log jobs/logs/missing.log || fail "the failed scenario's log of --jobs 4 differs"
"$batch" "$grid" --sources tohoku.csv --steps 1 --jobs 2 >/dev/null 2>err.txt
[ $? = 2 ] && grep -q -- '--jobs needs --ensemble' err.txt || fail "--jobs without --ensemble: $(cat err.txt)"

if [ "$batch_mpi" != "-" ] && command -v mpirun >/dev/null; then
    root=""
    [ "$(id -u)" = 0 ] && root="--allow-run-as-root"
    mpirun $root --oversubscribe -n 3 "$batch_mpi" "$grid" --ensemble list.txt --out mpi --threads 1 --jobs 2 --quiet \
        >mpi.txt 2>mpi_err.txt
    rc=$?
    [ "$rc" != 0 ] || fail "MPI ensemble with a failing scenario exited 0"
    same_as_single mpi "mpirun -n 3 --jobs 2"
    # Everything but the wall seconds is the same table.
    diff <(cut -d, -f1-3,5- seq/ensemble.csv) <(cut -d, -f1-3,5- mpi/ensemble.csv) >/dev/null ||
        fail "ensemble.csv of the MPI run differs: $(cat mpi/ensemble.csv)"
    cmp -s seq/ensemble_zones.csv mpi/ensemble_zones.csv || fail "ensemble_zones.csv of the MPI run differs"
else
    echo "SKIP: MPI part (no mpirun or no tsunami_batch_mpi in this build)"
fi

# Bad lists: refused with the line, nothing run.
refused() {   # LINE EXPECTED_TEXT
    printf '# first\nok --steps 1\n%s\n' "$1" > bad.txt
    rm -rf badout
    "$batch" "$grid" --ensemble bad.txt --out badout --quiet >/dev/null 2>err.txt
    rc=$?
    [ "$rc" = 2 ] || fail "list line '$1' exited $rc, not 2"
    grep -q "bad.txt:3: .*$2" err.txt || fail "list line '$1': $(cat err.txt)"
    [ ! -e badout/ok ] || fail "list line '$1': a scenario ran before the list was checked"
}
refused "x --threads 4" "not a scenario option"
refused "x --out elsewhere" "not a scenario option"
refused "ok --steps 2" "used twice"
refused "../up --steps 1" "scenario name"
refused "x --clock wall" "clock wall"
refused "x --steps" ""
refused 'x --sources "open' "unterminated quote"
# Names of the ensemble's own files would collide with them after the whole run.
for taken in ensemble.csv ensemble_zones.csv logs; do refused "$taken --steps 1" "taken by the ensemble"; done
refused "x --steps 1 --steps 2" "given twice"

# A byte-order mark before the first name is no part of it.
printf '\xEF\xBB\xBFbom --steps 1\n' > bom.txt
"$batch" "$grid" --ensemble bom.txt --out bomout --quiet >/dev/null 2>err.txt || fail "list with a BOM: $(cat err.txt)"
[ -d bomout/bom ] || fail "list with a BOM: no scenario directory 'bom': $(ls bomout)"

# Scenario options on the command line would be dropped without a word: refused
# before anything runs, as is a list that is a directory.
printf 'ok --steps 1\n' > one.txt
for extra in "--hours 2" "--map m.png" "--save-preset p.csv" "--figure f.png" "--preset p.csv" \
             "--quickff q.csv --at 1,1" "--clock wall" "--info" "--ensemble one.txt" "--sources s.csv"; do
    rm -rf cliout
    # shellcheck disable=SC2086
    "$batch" "$grid" --ensemble one.txt --out cliout --quiet $extra >/dev/null 2>err.txt
    rc=$?
    [ "$rc" = 2 ] || fail "--ensemble with $extra exited $rc, not 2"
    grep -q "cannot be used with --ensemble\|given twice" err.txt || fail "--ensemble with $extra: $(head -1 err.txt)"
    [ ! -e cliout/ok ] || fail "--ensemble with $extra: the ensemble ran"
done
# A log that cannot be written (a file where the logs folder goes): the failure's
# message reaches the terminal and the table instead of vanishing.
mkdir -p nolog && : > nolog/logs
printf 'gone --sources no_such_file.csv --steps 1\n' > nolog.txt
"$batch" "$grid" --ensemble nolog.txt --out nolog --quiet >/dev/null 2>err.txt
grep -q "scenario gone: cannot write nolog/logs/gone.log" err.txt || fail "unwritable log not said: $(cat err.txt)"
grep -q '^gone,failed,.*its log could not be written' nolog/ensemble.csv || fail "unwritable log row: $(cat nolog/ensemble.csv)"
mkdir -p listdir
"$batch" "$grid" --ensemble listdir --out dirout --quiet >/dev/null 2>err.txt
grep -q "listdir: Is a directory" err.txt || fail "a list that is a directory: $(cat err.txt)"

[ "$failures" = 0 ] && echo "ensemble: all checks passed"
exit $((failures > 0))

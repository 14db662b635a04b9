#!/usr/bin/env bash
# Every file the programs read, given as a FIFO, /dev/zero, a directory, a symlink to
# a device or a sparse file of a gigabyte: each is refused within a second (the timeout
# only catches a hang) with a message naming the file, and the run ends with an error
# instead of blocking, reading for ever or running out of memory.
# Usage: input_files_test.sh TSUNAMI_BATCH TSUNAMI_GUI|- SOURCE_DIR WORK_DIR SECONDS [TSUNAMI_GRID]
set -u
batch="$1"
gui="$2"
src="$3"
work="$4"
limit_s="$5"          # longer under the sanitizers
gridtool="${6:--}"
grid="$src/data/tsunami_data.bin"
scenario="$src/data/examples/tohoku_megathrust.csv"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
mkfifo "$work/fifo"
ln -s /dev/zero "$work/zero_link"
mkdir "$work/dir"
truncate -s 1G "$work/sparse"
specials="$work/fifo /dev/zero $work/dir $work/zero_link $work/sparse"

# check WHAT NAME EXPECTED_RC COMMAND...: the command ends in time with EXPECTED_RC and
# names NAME in what it says.
check() {
    local what="$1" name="$2" want="$3"
    shift 3
    local start end rc
    start=$(date +%s%N)
    timeout 60 "$@" >out.txt 2>err.txt </dev/null
    rc=$?
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    [ "$rc" = "$want" ] || fail "$what: exited $rc, not $want (124: it hung): $(head -c 300 err.txt)"
    [ "$ms" -le $((limit_s * 1000)) ] || fail "$what: took $ms ms"
    # The desktop program in scripted mode writes its boxes to the output.
    cat out.txt err.txt | grep -qF "$name" || fail "$what: the message does not name $name: $(head -c 300 err.txt)"
}

for f in $specials; do
    check "grid $f" "$f" 1 "$batch" "$f" --steps 1 --quiet
    check "--sources $f" "$f" 1 "$batch" "$grid" --sources "$f" --steps 1 --quiet
    check "--preset $f" "$f" 1 "$batch" "$grid" --preset "$f" --steps 1 --quiet
    check "--coast-override $f" "$f" 1 "$batch" "$grid" --coast-override "$f" --steps 1 --quiet
    check "--ensemble $f" "$f" 2 "$batch" "$grid" --ensemble "$f" --out ens_out --quiet
    check "--quickff $f" "$f" 1 "$batch" "$grid" --quickff "$f" --at 300,300 --steps 1 --quiet
    # The observation catalogue in the working directory: refused and said, the
    # built-in points stand in.
    rm -rf cat && mkdir cat && ln -s "$f" cat/qorva_observation_points.csv
    (cd cat && check "catalogue $f" qorva_observation_points.csv 0 "$batch" "$grid" --steps 1 --quiet)
    [ -e cat/err.txt ] && cp cat/err.txt err.txt
    # The grid builder's bathymetry raster.
    [ "$gridtool" = - ] || check "tsunami_grid --bathymetry $f" "$f" 1 "$gridtool" --bathymetry "$f" --out built.bin
done

# The outbox in --out is written, not read: a pipe or a device in its place is refused
# before the run.
for f in "$work/fifo" "$work/zero_link"; do
    rm -rf outbox && mkdir outbox && ln -s "$f" outbox/qorva_ws_outbox.jsonl
    check "outbox $f" qorva_ws_outbox.jsonl 1 "$batch" "$grid" --sources "$scenario" --hours 1 --quiet --out outbox
    grep -q '^Done' out.txt && fail "outbox $f: the run went ahead"
done

if [ "$gui" != - ]; then
    export QT_QPA_PLATFORM=offscreen
    echo quit > quit.txt
    # The colour settings file lives beside the program when that directory is writable.
    mkdir -p gui && cp "$gui" gui/tsunami_gui
    for f in $specials; do
        check "gui grid $f" "$f" 1 "$gui" "$f" --script quit.txt
        check "gui --script $f" "$f" 1 "$gui" "$grid" --script "$f"
        rm -f gui/tsunami_color_settings.ini && ln -s "$f" gui/tsunami_color_settings.ini
        check "gui colour settings $f" tsunami_color_settings.ini 0 gui/tsunami_gui "$grid" --script quit.txt
    done
    rm -f gui/tsunami_color_settings.ini
fi

rm -f "$work/sparse"
[ "$failures" = 0 ] || { echo "input files: $failures check(s) failed"; exit 1; }
echo "input files: ok"

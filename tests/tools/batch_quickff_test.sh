#!/usr/bin/env bash
# The quick finite-fault grid in tsunami_batch (--quickff, --at, --strike, --figure) on
# the shipped grid and example grid; its command-line and file errors; and, when the
# desktop program is built, the same figure byte for byte from a scripted editor session.
# Usage: batch_quickff_test.sh TSUNAMI_BATCH SOURCE_DIR WORK_DIR [TSUNAMI_GUI]
set -u
batch="$1"
src="$2"
work="$3"
gui="${4:-}"
grid="$src/data/tsunami_data.bin"
example="$src/data/examples/tohoku_2011_quickff.csv"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
run() { "$@" >out.txt 2>err.txt; echo $?; }

# PNG width and height from the IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d x %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

# --- The example grid placed on the epicentre ------------------------------------------
rc=$(run "$batch" "$grid" --quickff "$example" --at 553,328 --strike 195 --figure fig.png --steps 40 --out out)
[ "$rc" = 0 ] || fail "example run exited $rc: $(cat err.txt)"
grep -q 'Loaded quick finite-fault CSV: 36 cells (4 matrix rows, 0 list/ref rows)\.' err.txt || fail "load status: $(cat err.txt)"
grep -q 'Quick finite-fault grid applied at delay-0 epicenter x=553 y=328: [0-9]* source cell(s), 36 patch cell(s)\. Epicenter cell=E3\.' err.txt \
    || fail "placement status: $(cat err.txt)"
grep -q 'Saved finite-fault USGS-style PNG: fig.png' err.txt || fail "figure status: $(cat err.txt)"
[ "$(png_size fig.png)" = "1700 x 980" ] || fail "figure size: $(png_size fig.png)"
arrived=$(awk -F, 'NR > 1 && $11 > 0' out/stations.csv | wc -l)
[ "$arrived" -gt 0 ] || fail "no station reached after 10 minutes of the example"

# --- Errors: exit 2 on the command line, 1 on files; nothing written on failure -----------
rc=$(run "$batch" "$grid" --quickff "$example" --quiet)
[ "$rc" = 2 ] || fail "--quickff without --at exited $rc"
grep -q 'option --quickff needs --at X,Y' err.txt || fail "missing --at: $(cat err.txt)"
rc=$(run "$batch" "$grid" --at 1,2 --quiet)
[ "$rc" = 2 ] || fail "--at without --quickff exited $rc"
rc=$(run "$batch" "$grid" --quickff "$example" --at 12 --quiet)
[ "$rc" = 2 ] || fail "--at 12 exited $rc"
rc=$(run "$batch" "$grid" --quickff "$example" --at 1,1 --width 900 --quiet)
[ "$rc" = 2 ] || fail "--width 900 exited $rc"
rc=$(run "$batch" "$grid" --quickff "$example" --at 9000,10 --steps 1 --quiet)
[ "$rc" = 1 ] || fail "--at outside the grid exited $rc"
grep -q 'lies outside the grid' err.txt || fail "outside: $(cat err.txt)"
printf 'row,A,B,C\n1,,,\n2,,,\n3,,,"1,0,15"\n' >one_patch.csv
rc=$(run "$batch" "$grid" --quickff one_patch.csv --at 10,10 --steps 1 --quiet)
[ "$rc" = 1 ] || fail "--at on land exited $rc"
grep -q 'Quick finite-fault grid at x=10 y=10 covers no sea cell: nothing placed.' err.txt || fail "land: $(cat err.txt)"
head -c 3000 "$grid" >garbage.csv
rc=$(run "$batch" "$grid" --quickff garbage.csv --at 553,328 --steps 1 --quiet)
[ "$rc" = 1 ] || fail "binary grid file exited $rc"
grep -q 'No valid finite-fault cells found' err.txt || fail "binary: $(cat err.txt)"
rc=$(run "$batch" "$grid" --quickff missing.csv --at 553,328 --steps 1 --quiet)
[ "$rc" = 1 ] || fail "missing grid file exited $rc"
grep -q 'Failed to open quick finite-fault CSV\.' err.txt || fail "missing: $(cat err.txt)"
rc=$(run "$batch" "$grid" --quickff "$example" --at 553,328 --steps 1 --quiet --figure no_such_dir/fig.png)
[ "$rc" = 1 ] || fail "unwritable figure exited $rc"
grep -q 'Failed to save finite-fault USGS-style PNG' err.txt || fail "figure failure: $(cat err.txt)"
[ -e no_such_dir ] && fail "a failed figure left something behind"
rc=$(run "$batch" "$grid" --steps 1 --quiet --figure none.png)
[ "$rc" = 1 ] || fail "figure without patches exited $rc"
[ -e none.png ] && fail "figure without patches wrote a file"

# --- The desktop program: editor, placement and Ctrl+U give the same bytes -----------------
if [ -n "$gui" ] && [ -x "$gui" ]; then
    {
        echo "key S"
        echo "window quickff"
        echo "answer $example"
        echo "click 2309"
        echo "reply no"
        echo "reply yes"
        echo "click 2300"
        echo "window main"
        for i in $(seq 13); do echo "key X +shift"; done
        echo "move @553,328"
        echo "down @553,328"
        echo "up @553,328"
        echo "answer gui.png"
        echo "key U +ctrl"
    } >script.txt
    QT_QPA_PLATFORM=offscreen "$gui" "$grid" --script script.txt >gui_out.txt 2>gui_err.txt || fail "gui script failed: $(cat gui_err.txt)"
    grep -q '^status: Saved finite-fault USGS-style PNG: gui.png$' gui_out.txt || fail "gui figure: $(cat gui_out.txt)"
    cmp -s gui.png fig.png || fail "the desktop and the batch figures differ"
fi

[ "$failures" = 0 ] && echo "all batch quick finite-fault checks passed"
exit $((failures > 0))

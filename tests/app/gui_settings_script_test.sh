#!/usr/bin/env bash
# The settings window in scripted mode: a slip of 0.005 refused before the other bad
# fields, a delay of 22 applied as 15, Flip X, a custom cell colour scale applied and
# saved beside the program, then a second run that loads it; the three pages as PNGs.
# The program is copied into a directory of its own so the colour file lands there.
# Usage: gui_settings_script_test.sh TSUNAMI_GUI SOURCE_DIR WORK_DIR
set -u
gui_built="$1"
src="$2"
work="$3"
grid="$src/data/tsunami_data.bin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work/bin" && cd "$work" || exit 1
cp "$gui_built" bin/tsunami_gui || exit 1
gui="$work/bin/tsunami_gui"
ini="$work/bin/tsunami_color_settings.ini"

cat >first.txt <<SCRIPT
click 1008
window settings
type 2101 0.005
type 2102 wide
type 2103 0
click 2120
type 2101 1.5
type 2102 60
type 2103 4
type 2107 22
click 2120
click 2311
screenshot $work/main_page.png
click 2002
type 2401 0,#000000;1,#ffffff
click 2406
screenshot $work/colors_page.png
click 2003
screenshot $work/preset_page.png
SCRIPT
"$gui" "$grid" --script first.txt >first_out.txt 2>first_err.txt
rc=$?
[ "$rc" = 0 ] || fail "first run exited $rc: $(cat first_err.txt)"
expect() { grep -qxF "$2" "$1" || fail "missing in $1: $2"; }
expect first_out.txt "box: Invalid input | Slip must be a number from 0.01 to 100 m."
[ "$(grep -c '^box:' first_out.txt)" = 1 ] || fail "expected one box: $(grep '^box:' first_out.txt)"
expect first_out.txt "status: Applied numeric settings. Delay was rounded to the current time step."
expect first_out.txt "status: Horizontal display flip: on."
expect first_out.txt "status: Applied custom color settings and saved for next launch."
for png in main_page colors_page preset_page; do
    [ -s "$png.png" ] || fail "no $png.png"
done
[ -f "$ini" ] || fail "no colour settings file beside the program"
head -n 1 "$ini" | grep -qx TSUNAMI_COLOR_SETTINGS_V1 || fail "header: $(head -n 1 "$ini")"
grep -qx 'cell_enabled=1' "$ini" || fail "cell scale not enabled in the file"
tr '\n' '|' <"$ini" | grep -qF 'CELL_BEGIN|0,#000000|1,#ffffff|CELL_END|' || fail "cell block: $(cat "$ini")"

cat >second.txt <<SCRIPT
click 1008
window settings
click 2002
screenshot $work/colors_after_restart.png
SCRIPT
"$gui" "$grid" --script second.txt >second_out.txt 2>second_err.txt
rc=$?
[ "$rc" = 0 ] || fail "second run exited $rc: $(cat second_err.txt)"
expect second_out.txt "status: Loaded saved color settings. Use Settings > Colors to edit or reset."

if [ "$failures" != 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "settings script: ok"

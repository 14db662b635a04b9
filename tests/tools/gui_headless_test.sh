#!/usr/bin/env bash
# tsunami_gui on a server: with the offscreen platform and no script, a start-up error
# box is written to the error stream and the program ends with 1 instead of waiting
# for a click on a screen nobody sees. The timeout only guards against that wait.
# Usage: gui_headless_test.sh TSUNAMI_GUI WORK_DIR
set -u
gui="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
QT_QPA_PLATFORM=offscreen timeout 60 "$gui" "$work/no_such_grid.bin" >out.txt 2>err.txt
rc=$?
if [ "$rc" != 1 ]; then
    echo "FAIL: exited $rc, not 1 (124: it waited for a box to be answered)"; cat err.txt; exit 1
fi
if ! grep -q "Could not find tsunami_data.bin" err.txt; then
    echo "FAIL: the start-up error is not on the error stream:"; cat err.txt; exit 1
fi
echo "ok: $(grep 'Could not find' err.txt)"

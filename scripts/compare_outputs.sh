#!/usr/bin/env bash
# Writes a fixed set of result files of both programs into DIR, so that two builds can
# be compared with diff -r: the batch runner's files of a source CSV run, a preset run,
# a quick finite-fault run with its figure, raw arrays, time series and a small ensemble,
# and a scripted desktop session's output and screenshots.
#
#   scripts/compare_outputs.sh DIR [BUILD_DIR]      (BUILD_DIR defaults to build)
#
# Wall-clock figures (the summary line's seconds and rates, ensemble.csv's wall_s,
# run.json's times and process id) and the checkout's paths are blanked so that only what the program computes is compared.
set -eu
out="$1"
build="${2:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$build" && pwd)"
data="$root/data/tsunami_data.bin"
ex="$root/data/examples"
rm -rf "$out"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
# A fixed work directory: its path shows in the screenshot's status line.
work=/tmp/tsunami_compare_outputs
rm -rf "$work"; mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"

batch() {
    local name="$1"; shift
    "$build/tsunami_batch" "$data" --quiet "$@" >"$out/$name.stdout" 2>"$out/$name.stderr" || echo "exit $?" >>"$out/$name.stdout"
    sed -i -E 's/[0-9.]+ s wall/X s wall/; s/[0-9.e+]+ (grid )?cell-updates\/s/X \1cell-updates\/s/; s/\([0-9.e+]+ with the border\)/(X with the border)/; s/\([0-9.]+ steps\/s\)//' "$out/$name.stdout"
}

batch sources --sources "$ex/tohoku_megathrust.csv" --hours 1 --out "$out/sources" \
    --raw "$out/sources_raw" --timeseries 605,611 --save-preset "$out/sources_preset.txt" --threads 3
batch preset --preset "$out/sources_preset.txt" --steps 120 --wave-speed physical --out "$out/preset"
batch quickff --quickff "$ex/tohoku_2011_quickff.csv" --at 553,328 --strike 195 \
    --figure "$out/quickff_figure.png" --hours 1 --out "$out/quickff" --save-preset "$out/quickff_preset.txt"
batch bad_sources --sources "$work/missing.csv" --hours 1
printf 'a --sources %s --hours 0.5\nb --preset %s --steps 60 --wave-speed physical\n' \
    "$ex/tohoku_megathrust.csv" "$out/sources_preset.txt" >"$work/ens.txt"
batch ensemble --ensemble "$work/ens.txt" --out "$out/ensemble"
[ -f "$out/ensemble/ensemble.csv" ] && sed -i -E 's/^([^,]*,[^,]*,[^,]*),[0-9.]+,/\1,X,/' "$out/ensemble/ensemble.csv"

cat >"$work/session.txt" <<SCRIPT
key R +ctrl
answer $ex/tohoku_megathrust.csv
key L
move @543,349
key T
move @547,358
key T +shift
key Space
tick 30
key Space
answer $work/set
key Y
move @539,345 +shift
move @544,352 +shift
move @545,355 +shift
shiftup
window zone
type 2090 1500
type 2091
click 2092
window main
key 8
key 8
key W
down @560,330
move @570,340
up @570,340
key Space
tick 5
key Space
answer $work/session_stations.csv
key S +ctrl
screenshot $out/session_main.png
window main
click 1008
window settings
screenshot $out/session_settings.png
SCRIPT
QT_QPA_PLATFORM=offscreen "$build/tsunami_gui" "$data" --script "$work/session.txt" >"$out/session.stdout" 2>"$out/session.stderr" \
    || echo "exit $?" >>"$out/session.stdout"
mkdir -p "$out/session_files"
cp "$work"/set_* "$work"/session_stations* "$out/session_files/" 2>/dev/null || true
[ -f "$work/qorva_ws_outbox.jsonl" ] && cp "$work/qorva_ws_outbox.jsonl" "$out/session_files/"
sed -i "s#$work#WORK#g; s#$out#OUT#g; s#$root#ROOT#g" "$out"/*.stdout "$out"/*.stderr
find "$out" -name '*.log' -exec sed -i "s#$work#WORK#g; s#$out#OUT#g; s#$root#ROOT#g" {} +
# run.json: when, which process and where.
find "$out" -name run.json -exec sed -i -E "s#$work#WORK#g; s#$out#OUT#g; s#$root#ROOT#g; \
    s/\"(started_utc|finished_utc)\": \"[^\"]*\"/\"\1\": \"X\"/; s/\"pid\": [0-9]+/\"pid\": X/" {} +
echo "outputs in $out"

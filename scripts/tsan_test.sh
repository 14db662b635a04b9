#!/usr/bin/env bash
# The scenario-run tests under ThreadSanitizer: several runs stepped on threads of one
# process at once must share no data but the read-only grid and the wave step's pool,
# and two report links over two runs nothing at all; an ensemble of four kinds of
# scenario (sources, preset, quick finite fault, time series) run four at a time by the
# batch runner shares nothing but its locked library calls. Builds the core and report
# tests and tsunami_batch into build-tsan/ and runs them.
set -u
cd "$(dirname "$0")/.."
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSUNAMI_SANITIZE_THREAD=ON \
    $launcher >/dev/null || exit 1
cmake --build build-tsan -j "$(nproc)" --target core_tests report_tests tsunami_batch || exit 1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    build-tsan/tests/core/core_tests --gtest_filter='ScenarioRun*' || exit 1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    build-tsan/tests/report/report_tests --gtest_filter='ReportLinks*' || exit 1

work=build-tsan/jobs_ensemble
rm -rf "$work" && mkdir -p "$work" || exit 1
cp data/examples/tohoku_megathrust.csv data/examples/tohoku_2011_quickff.csv "$work"/
TSAN_OPTIONS="halt_on_error=1" build-tsan/tsunami_batch data/tsunami_data.bin \
    --sources "$work/tohoku_megathrust.csv" --steps 0 --save-preset "$work/preset.csv" --quiet >/dev/null || exit 1
cat > "$work/list.txt" <<'LIST'
sources  --sources tohoku_megathrust.csv --steps 40
preset   --preset preset.csv --steps 40 --wave-speed specified
quickff  --quickff tohoku_2011_quickff.csv --at 553,328 --strike 195 --steps 40
series   --sources tohoku_megathrust.csv --steps 40 --timeseries 3,17
LIST
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    build-tsan/tsunami_batch data/tsunami_data.bin --ensemble "$work/list.txt" --out "$work/out" --jobs 4 --threads 2 --quiet >/dev/null || {
    echo "FAIL: the ensemble run four at a time under ThreadSanitizer"
    exit 1
}

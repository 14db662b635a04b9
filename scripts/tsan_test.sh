#!/usr/bin/env bash
# The scenario-run tests under ThreadSanitizer: several runs stepped on threads of one
# process at once must share no data but the read-only grid and the wave step's pool,
# and two report links over two runs nothing at all. Builds only the core and report
# tests into build-tsan/ and runs those tests.
set -u
cd "$(dirname "$0")/.."
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSUNAMI_SANITIZE_THREAD=ON \
    $launcher >/dev/null || exit 1
cmake --build build-tsan -j "$(nproc)" --target core_tests report_tests || exit 1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    build-tsan/tests/core/core_tests --gtest_filter='ScenarioRun*' || exit 1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    build-tsan/tests/report/report_tests --gtest_filter='ReportLinks*' || exit 1

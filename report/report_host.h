/*
 * What the peer report link reads from the program around it.
 *
 * The report link sits beside the renderer and the editors, above the core: it may not
 * reach up into the driver or the window code. The few things it needs from there that
 * are not part of a run (the window's land/sea display inversion, the clocks that pace
 * the releases, the executable's path) are handed to it here; the model clock is the
 * run's own (ScenarioRun::time_s), passed with every call. driver_install_hosts
 * (driver/hosts.h) fills g_qorva_host once at start-up for both programs, from the
 * scene's inversion toggle and the clocks and path the program passes in; a test may
 * set the members it needs itself. Every member may be left empty: the defaults are no
 * inversion, the standard steady clock and no executable path. Runs on several threads
 * share the host: it is only read while they step.
 */
#pragma once

#include <cstdint>
#include <filesystem>

struct QorvaHost {
    const int *invert_landsea_display = nullptr;  // the scene's land/sea inversion toggle
    // Clocks for the wall-clock pacing of releases. A null member uses std::chrono::steady_clock.
    uint64_t (*tick_ms)() = nullptr;                     // monotonic milliseconds
    bool (*perf_counter)(int64_t *counts) = nullptr;     // monotonic high-resolution counter
    bool (*perf_frequency)(int64_t *per_second) = nullptr;
    // Full path of the running executable (empty when unknown); the outbox sits beside it.
    std::filesystem::path (*program_path)() = nullptr;
};

extern QorvaHost g_qorva_host;

inline bool qorva_landsea_inverted() {
    return g_qorva_host.invert_landsea_display && *g_qorva_host.invert_landsea_display != 0;
}

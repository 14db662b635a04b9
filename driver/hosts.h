/*
 * The one place where the modules below the driver learn about the program around
 * them.
 *
 * Lower modules never reach up: the status line's listener (core), the restart and
 * beeps of the source editors (source), the run state, fault settings and node-tune
 * selection the scene draws (render) and the clocks of the peer report link (report)
 * are host structs of function pointers, each owned by its module. driver_install_hosts
 * fills all of them at start-up, from the driver's and the editors' state and from
 * what the program passes in (its window system's feedback and clocks). Both programs
 * and the tests call it; modules above the driver (the finite-fault editor) add their
 * own members right after it.
 */
#pragma once

#include <cstdint>
#include <filesystem>

// What a program supplies: a null member keeps the module's default (no listener, no
// beep, the standard steady clock, no executable path).
struct ProgramServices {
    void (*status_changed)(const char *text) = nullptr;
    void (*warning_beep)() = nullptr;
    void (*error_beep)() = nullptr;
    uint64_t (*tick_ms)() = nullptr;                     // monotonic milliseconds
    bool (*perf_counter)(int64_t *counts) = nullptr;     // monotonic high-resolution counter
    bool (*perf_frequency)(int64_t *per_second) = nullptr;
    std::filesystem::path (*program_path)() = nullptr;   // the running executable
    bool (*shift_key_down)() = nullptr;                  // the Shift key is held now
};

// Installs the status, source, scene and report hosts (every earlier member is
// replaced).
void driver_install_hosts(const ProgramServices &services);

/*
 * What the source editors need from the program above them.
 *
 * The editors change the source list; after a wholesale change (undo, a loaded
 * preset, a placed finite fault, a node moved or deleted) the run restarts from time
 * 0 with the new sources, which is the driver's work, and some outcomes are sounded
 * as a beep, which is the window system's. Both arrive here, installed once at
 * start-up (driver/hosts.h); a member left null does nothing, so the editors run in
 * tests without a driver or a window.
 */
#pragma once

struct ScenarioRun;

struct SourceHost {
    void (*restart_run)(ScenarioRun *run) = nullptr;   // the driver's reset keeping the sources
    void (*warning_beep)() = nullptr;   // the window system's warning sound
    void (*error_beep)() = nullptr;     // the window system's error sound
};

extern SourceHost g_source_host;

inline void source_host_restart_run(ScenarioRun *run) {
    if (g_source_host.restart_run) g_source_host.restart_run(run);
}
inline void source_host_warning_beep() {
    if (g_source_host.warning_beep) g_source_host.warning_beep();
}
inline void source_host_error_beep() {
    if (g_source_host.error_beep) g_source_host.error_beep();
}

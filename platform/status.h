/*
 * The one-line status message shown at the foot of the information panel.
 *
 * Every user-visible outcome is formatted into g_status by set_status (255 characters
 * plus the terminator; longer texts are cut). set_status does not repaint: the next
 * paint shows it. The line is the window's, one per process like the window, so it
 * sits with the window-system interface that every module above the core may use: the
 * editors and commands report in it, and a listener (the scripted mode) follows every
 * change through the status host, installed at start-up like the other modules' hosts.
 * The core never writes it; what a core function has to say, it returns.
 */
#pragma once

constexpr int STATUS_CAPACITY = 256;

extern char g_status[STATUS_CAPACITY];

void set_status(const char *format, ...) __attribute__((format(printf, 1, 2)));

struct StatusHost {
    // Called after every set_status with the new text; null when nobody listens.
    void (*status_changed)(const char *text) = nullptr;
};
extern StatusHost g_status_host;

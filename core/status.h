/*
 * The one-line status message shown at the foot of the information panel.
 *
 * Every user-visible outcome is formatted into g_status by set_status (255 characters
 * plus the terminator; longer texts are cut). set_status does not repaint: the next
 * paint shows it. It lives at the bottom of the module stack so that every module
 * can report, and a listener (the scripted mode) can follow every change through
 * the status host, installed at start-up like the other modules' hosts.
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

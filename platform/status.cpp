/*
 * Status line storage and formatting; see platform/status.h.
 */
#include "platform/status.h"

#include <cstdarg>
#include <cstdio>

// Formats a status message into one fixed process-wide buffer, then hands that same buffer to the
// listener in the status host when one is installed.
char g_status[STATUS_CAPACITY] = "Ready. Use the panel buttons or open Settings.";
StatusHost g_status_host;

void set_status(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(g_status, sizeof g_status, format, args);
    va_end(args);
    if (g_status_host.status_changed) g_status_host.status_changed(g_status);
}

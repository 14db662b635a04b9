/*
 * tsunami_gui: the desktop program. Everything happens in tsunami_gui_main.
 */
#include "app/startup.h"

// Fontconfig (under Qt's text) keeps a small cache for the life of the process; it is not
// ours to free, and LeakSanitizer builds of the program should not report it.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char **argv) {
    return tsunami_gui_main(argc, argv);
}

/*
 * tsunami_gui: the desktop program. Everything happens in tsunami_gui_main.
 */
#include "app/startup.h"

int main(int argc, char **argv) {
    return tsunami_gui_main(argc, argv);
}

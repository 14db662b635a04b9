// tsunami_grid: see tools/grid/gridtool.h.
#include "tools/grid/gridtool.h"

int main(int argc, char **argv) { return gridtool_main(argc, argv); }

#include "tools/forecast/forecast_tool.h"

#include <cstdio>

int forecast_invert_main(const std::vector<std::string> &) {
    fprintf(stderr, "tsunami_forecast: invert is not built yet\n");
    return 2;
}

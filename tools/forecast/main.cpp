/*
 * tsunami_forecast: forecasts from a database of unit sources.
 *
 *   tsunami_forecast build GRID --out DB [--hours H] [--sample-s S] [--gauges FILE]
 *                    [--unit-size LxW] [--ids LIST] [--resume] [--wave-speed MODE] [--jobs N]
 *   tsunami_forecast combine DB --out DIR (--quake TEXT | --quakeml FILE | --fault FILE
 *                    | --weights ID=SLIP[@DELAY],...)
 *   tsunami_forecast invert DB --out DIR --observed GAUGE=FILE ... [--window-min M]
 *                    [--radius-km R --epicentre LAT,LON] [--smooth W] [--max-shift-s S]
 *
 * Exit codes: 0 done, 1 a run failed or a file could not be read or written, 2 bad
 * command line or input.
 */
#include "tools/forecast/forecast_tool.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
        fputs(forecast_usage_text(), argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    if (!strcmp(argv[1], "build")) return forecast_build_main(args);
    if (!strcmp(argv[1], "combine")) return forecast_combine_main(args);
    if (!strcmp(argv[1], "invert")) return forecast_invert_main(args);
    fprintf(stderr, "tsunami_forecast: unknown command \"%s\" (build, combine or invert)\n\n%s", argv[1],
            forecast_usage_text());
    return 2;
}

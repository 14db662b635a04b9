/*
 * The three commands of tsunami_forecast, each a list of steps that returns its exit
 * code (0 done, 1 a run or a file failed, 2 bad command line or input).
 */
#pragma once

#include <string>
#include <vector>

const char *forecast_usage_text();
int forecast_build_main(const std::vector<std::string> &args);
int forecast_combine_main(const std::vector<std::string> &args);
int forecast_invert_main(const std::vector<std::string> &args);

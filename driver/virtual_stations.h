/*
 * Virtual coastal stations: island and virtual gauges of the observation catalogue that
 * stand for no station of the grid file get a station of their own at start-up, on the
 * water cell the catalogue mapping found for them. The masks are not rebuilt for them.
 */
#pragma once

#include <string>

// Start-up of the program's grid: loads the catalogue of the program's report link
// (g_report_link) when needed and appends the stations to g_grid; returns how many
// were added.
int add_virtual_coastal_stations_from_catalogue();

// The same for any run: the catalogue of link (loaded when needed), the stations
// appended to grid, the run's grid; *message gets the status text when any were added.
struct TsunamiGrid;
struct ScenarioRun;
struct ReportLink;
int add_virtual_coastal_stations(TsunamiGrid *grid, const ScenarioRun *run, ReportLink *link, std::string *message);

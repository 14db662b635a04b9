/*
 * Finite-fault models: many rectangular subfaults, each with its own slip and start.
 *
 * CSV: a header line naming the columns
 *     lat,lon,depth_km,strike,dip,rake,length_km,width_km,slip_m[,rupture_time_s]
 * and one subfault a line (degrees, km, m, s). The point given is the subfault's
 * centroid or the centre of its top edge (FaultPoint). Blank lines are skipped.
 *
 * The "param" text of the USGS finite-fault models: comment lines start with '#';
 *     #Total number of fault_segments=     1
 *     #Fault_segment =   1 nx(Along-strike)=  24 Dx= 25.00km ny(downdip)= 10 Dy= 20.00km
 *     #Boundary of Fault_segment     1. EQ in cell (13,7). Lon:  142.3730   Lat:  38.2970
 *     #Lon.  Lat.  Depth
 *     (five lines of three numbers: the segment's outline, skipped)
 *     #Lat. Lon. depth slip rake strike dip t_rup t_ris t_fal mo
 *     (one subfault a line, its centre as the point; depth km, slip cm, t_rup s)
 * Each segment's Dx and Dy are the length and width of its subfaults.
 */
#pragma once

#include "quake/quake.h"

#include <string>
#include <vector>

enum class FaultPoint { Centroid, TopCenter };

// The text of a finite-fault file; file_name labels the messages ("FILE line N: ...").
bool finite_fault_parse_csv(const std::string &text, const std::string &file_name, FaultPoint point,
                            std::vector<Subfault> *subfaults, std::string *error);
bool finite_fault_parse_param(const std::string &text, const std::string &file_name,
                              std::vector<Subfault> *subfaults, std::string *error);
// Reads a file: a first non-blank line starting with '#' makes it a param file, else a CSV.
bool finite_fault_load(const std::string &path, FaultPoint point, std::vector<Subfault> *subfaults,
                       std::string *error);

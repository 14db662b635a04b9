/*
 * Raw array writer; see raw_arrays.h.
 *
 * The arrays are gathered into a little-endian byte buffer first, so the files are the
 * same on any host, and each file is written whole or not at all (core/atomic_file.h).
 */
#include "tools/batch/raw_arrays.h"

#include "core/atomic_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Appends one value to out as little-endian bytes. The host's byte order is known at compile time,
// so a little-endian build carries no swap at all.
template <typename T>
void put_le(std::vector<uint8_t> *out, T value) {
    // One and four bytes are the widths of the .u8, .f32 and .i32 files; a value of another width
    // stops the build instead of producing a file no reader expects.
    static_assert(sizeof(T) == 1 || sizeof(T) == 4);
    uint8_t bytes[sizeof(T)];
    // The bit pattern is copied without a numeric conversion, so a NaN or a negative zero reaches
    // the file unchanged.
    memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        // Mirrors the bytes around the middle: for four bytes, i = 0 swaps 0 with 3 and i = 1
        // swaps 1 with 2. For a single byte the loop does not run.
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    }
    out->insert(out->end(), bytes, bytes + sizeof(T));
}

bool write_bytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes, std::string *error) {
    return write_file_atomically(path, bytes.data(), bytes.size(), error);
}

// One array of count values read through get(i); a missing array is written as zeros.
template <typename T, typename Get>
bool write_array(const std::filesystem::path &dir, const char *name, uint64_t count, bool present, Get get,
                 std::string *error) {
    // Holds one whole array, four bytes a cell for floats, and is freed on return, so the arrays
    // of a run are never buffered together.
    std::vector<uint8_t> bytes;
    bytes.reserve(count * sizeof(T));
    // The test comes before get(i), which would otherwise index a null pointer. A missing array
    // still gives count values, so the file size depends on the grid alone.
    for (uint64_t i = 0; i < count; ++i) put_le<T>(&bytes, present ? (T)get(i) : T{});
    return write_bytes(dir / name, bytes, error);
}

}  // namespace

// The sim must have been made for this grid: its arrays are indexed with the grid's nx, cell count
// and station count, and nothing here checks that they agree.
bool write_raw_arrays(const std::filesystem::path &dir, const TsunamiGrid *grid, const TsunamiSim *sim, int time_s,
                      std::string *error) {
    const uint64_t nx = grid->nx;
    const uint64_t n = grid_cell_count(grid);
    const uint64_t stations = grid->station_count;
    // Turns a row-major cell number into its index in the padded field, whose rows are pw long
    // with pad border cells before the first grid cell. With nx = 10, pad = 2 and pw = 14, cell 23
    // is x = 3, y = 2, hence (2 + 2) * 14 + (3 + 2) = 61.
    auto padded = [&](uint64_t c) { return (c / nx + sim->pad) * sim->pw + (c % nx + sim->pad); };

    // Only eta and vel go through padded(). The cur, max and arrival arrays have one extra row of
    // nx values in front, so cell c is read at nx + c. The chain stops at the first failed write,
    // leaving its reason in *error and the files already written in place.
    bool ok = write_array<float>(dir, "eta.f32", n, sim->eta, [&](uint64_t c) { return sim->eta[padded(c)]; }, error) &&
              write_array<float>(dir, "vel.f32", n, sim->vel, [&](uint64_t c) { return sim->vel[padded(c)]; }, error) &&
              write_array<float>(dir, "cur.f32", n, sim->cur, [&](uint64_t c) { return sim->cur[nx + c]; }, error) &&
              write_array<float>(dir, "max.f32", n, sim->max, [&](uint64_t c) { return sim->max[nx + c]; }, error) &&
              write_array<int32_t>(dir, "arrival.i32", n, sim->arrival, [&](uint64_t c) { return sim->arrival[nx + c]; },
                                   error) &&
              write_array<uint8_t>(dir, "land.u8", n, grid->land, [&](uint64_t c) { return grid->land[c]; }, error) &&
              write_array<uint8_t>(dir, "solid.u8", n, grid->solid, [&](uint64_t c) { return grid->solid[c]; }, error) &&
              write_array<uint8_t>(dir, "east_open.u8", n, grid->east_open, [&](uint64_t c) { return grid->east_open[c]; },
                                   error) &&
              write_array<float>(dir, "solver_depth.f32", n, grid->solver_depth_m,
                                 [&](uint64_t c) { return grid->solver_depth_m[c]; }, error) &&
              write_array<float>(dir, "src_height.f32", n, sim->src_height_m,
                                 [&](uint64_t c) { return sim->src_height_m[c]; }, error) &&
              write_array<int32_t>(dir, "src_delay.i32", n, sim->src_delay_s,
                                   [&](uint64_t c) { return sim->src_delay_s[c]; }, error) &&
              write_array<float>(dir, "src_injected.f32", n, sim->src_injected_m,
                                 [&](uint64_t c) { return sim->src_injected_m[c]; }, error) &&
              write_array<float>(dir, "station_peak.f32", stations, sim->station_peak,
                                 [&](uint64_t i) { return sim->station_peak[i]; }, error) &&
              write_array<int32_t>(dir, "station_arrival.i32", stations, sim->station_arrival,
                                   [&](uint64_t i) { return sim->station_arrival[i]; }, error) &&
              write_array<int32_t>(dir, "station_sample_cell.i32", stations, grid->station_sample_cell,
                                   [&](uint64_t i) { return grid->station_sample_cell[i]; }, error) &&
              write_array<int32_t>(dir, "station_zone.i32", stations, grid->station_zone,
                                   [&](uint64_t i) { return grid->station_zone[i]; }, error) &&
              write_array<uint8_t>(dir, "station_flag.u8", stations, grid->station_flag,
                                   [&](uint64_t i) { return grid->station_flag[i]; }, error);
    if (!ok) return false;

    // The whole text must stay below 256 bytes: snprintf returns the length the text needs, even
    // if it was cut, and that length marks the end of the bytes written below.
    char meta[256];
    int len = snprintf(meta, sizeof meta,
                       "{\"nx\": %u, \"ny\": %u, \"station_count\": %u, \"time_s\": %d, \"wave_speed\": \"%s\", "
                       "\"height_decay\": \"%s\", \"coastal_absorption\": \"%s\"}\n",
                       grid->nx, grid->ny, grid->station_count, time_s, wave_speed_mode_name(wave_speed_mode(&sim->settings)),
                       height_decay_enabled(&sim->settings) ? "on" : "off", coastal_reflection_absorption_enabled(&sim->settings) ? "on" : "off");
    // Comes last, so this call writes meta.json only after every array was written. The range ends
    // before the terminating zero.
    return write_bytes(dir / "meta.json", std::vector<uint8_t>(meta, meta + len), error);
}

/*
 * Test helper: writes tsunami_data.bin files from code, so every test builds the tiny
 * grid it needs instead of shipping binary fixtures.
 *
 *   std::vector<float> d = grid_fixture::uniform_depths(8, 6, 100.0f);
 *   auto path = grid_fixture::write_grid_file(8, 6, d, {{grid_fixture::cell(8, 3, 2), 12}});
 *   TsunamiGrid g = load_grid_data(path.c_str());
 *
 * or in one go: TsunamiGrid g = grid_fixture::load_test_grid(8, 6, d, stations);
 * Files go to the system temp directory under a name unique per process and call;
 * grid_fixture::TempFile removes its file when it goes out of scope.
 */
#pragma once

#include "core/grid.h"
#include "core/grid_format.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace grid_fixture {

struct Station {
    int32_t cell;   // grid index y * nx + x (anything, also invalid ones)
    int32_t zone;   // forecast zone id as stored in the file
};

inline int32_t cell(uint32_t nx, uint32_t x, uint32_t y) { return (int32_t)(y * nx + x); }

inline std::vector<float> uniform_depths(uint32_t nx, uint32_t ny, float depth_m) {
    return std::vector<float>((size_t)nx * ny, depth_m);
}

// Header fields one by one, for hand-made damaged files.
inline void put_u32_le(std::vector<uint8_t> &out, uint32_t v) {
    const size_t at = out.size();
    out.resize(at + 4);
    for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(v >> (8 * i));
}

inline void put_magic(std::vector<uint8_t> &out) {
    out.insert(out.end(), GRID_FILE_MAGIC, GRID_FILE_MAGIC + 16);
}

// The complete file image. The discarded land mask is written as the depths say (1
// where not above zero).
inline std::vector<uint8_t> grid_file_bytes(uint32_t nx, uint32_t ny, const std::vector<float> &depths,
                                            const std::vector<Station> &stations) {
    if (depths.size() != (size_t)nx * ny) throw std::invalid_argument("depths must have nx * ny entries");
    std::vector<uint8_t> land(depths.size());
    for (size_t k = 0; k < depths.size(); k++) land[k] = depths[k] > 0.0f ? 0 : 1;
    std::vector<int32_t> cells, zones;
    for (const Station &s : stations) {
        cells.push_back(s.cell);
        zones.push_back(s.zone);
    }
    return grid_file_encode(nx, ny, depths.data(), land.data(), cells.data(), zones.data(),
                            (uint32_t)stations.size());
}

inline std::filesystem::path temp_path(const std::string &stem = "tsunami_data") {
    static std::atomic<unsigned> counter{0};
    return std::filesystem::temp_directory_path() /
           (stem + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".bin");
}

inline std::filesystem::path write_bytes_file(const std::vector<uint8_t> &bytes,
                                              const std::string &stem = "tsunami_data") {
    const std::filesystem::path path = temp_path(stem);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path.string());
    const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path.string());
    return path;
}

inline std::filesystem::path write_grid_file(uint32_t nx, uint32_t ny, const std::vector<float> &depths,
                                             const std::vector<Station> &stations = {}) {
    return write_bytes_file(grid_file_bytes(nx, ny, depths, stations));
}

// Writes the file, loads it with load_grid_data and removes it again.
inline TsunamiGrid load_test_grid(uint32_t nx, uint32_t ny, const std::vector<float> &depths,
                                  const std::vector<Station> &stations = {}) {
    const std::filesystem::path path = write_grid_file(nx, ny, depths, stations);
    TsunamiGrid grid = load_grid_data(path.c_str());
    std::filesystem::remove(path);
    return grid;
}

// Removes the file when it goes out of scope.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(std::filesystem::path p) : path(std::move(p)) {}
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    const char *c_str() const { return path.c_str(); }
};

}  // namespace grid_fixture

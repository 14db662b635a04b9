/*
 * A tiny grid for harnesses that need one (coast overrides, sources): 8 by 6 cells of
 * 100 m water with a land column in the west and one coastal station, loaded through
 * the real loader from bytes written here, so it is a grid the program could meet.
 */
#pragma once

#include "core/grid.h"
#include "fuzz/fuzz_common.h"

#include <cstring>
#include <vector>

inline TsunamiGrid fuzz_tiny_grid() {
    const uint32_t nx = 8, ny = 6, stations = 1;
    std::vector<uint8_t> bytes(16, 0);
    std::memcpy(bytes.data(), "TSUNAMI_SIM_V1", 14);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) bytes.push_back((uint8_t)(v >> (8 * i)));
    };
    put32(nx);
    put32(ny);
    put32(stations);
    for (uint32_t i = 0; i < nx * ny; i++) {
        float d = (i % nx == 0) ? 0.0f : 100.0f;
        uint32_t w;
        std::memcpy(&w, &d, 4);
        put32(w);
    }
    for (uint32_t i = 0; i < nx * ny; i++) bytes.push_back(i % nx == 0 ? 1 : 0);
    put32(2 * nx + 1);  // station cell: beside the land column
    put32(5);           // its zone
    std::string path = fuzz_input_file("tiny_grid.bin", bytes.data(), bytes.size());
    return load_grid_data(path.c_str());
}

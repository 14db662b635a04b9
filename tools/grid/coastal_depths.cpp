/*
 * Depths for coastal sea cells that a coarse raster cannot resolve.
 *
 * A global relief grid of a few kilometres (ETOPO5: 9 km) smears every coastline: near
 * the shore its bilinear value mixes land heights into the sea, so where the shoreline
 * mask says sea the raster often says land or a few metres. Left like that (or raised
 * to a flat minimum) these cells form a slow strip along every coast that delays
 * coastal arrivals by many minutes. Instead they take their depth from the nearest
 * cells the raster does resolve: in rings outward from those cells (8-neighbours), each
 * shallow cell gets the mean depth of its neighbours filled in earlier rings, so a
 * coastal cell carries the depth just offshore of it. Water no resolved cell reaches
 * (a lagoon of shallow cells only) gets the threshold itself. No sea cell therefore ends
 * up shallower than the threshold.
 */
#include "tools/grid/gridtool.h"

#include <vector>

uint64_t gridtool_fill_shallow_depths(GridBuild *grid, float threshold_m) {
    const int nx = (int)grid->nx, ny = (int)grid->ny;
    const size_t n = (size_t)nx * ny;
    // 0: land, resolved or filled in an earlier ring; 1: shallow and not filled yet.
    std::vector<uint8_t> state(n, 0);
    std::vector<size_t> waiting;
    for (size_t k = 0; k < n; k++)
        if (!grid->land[k] && !(grid->depth_m[k] >= threshold_m)) {
            state[k] = 1;
            waiting.push_back(k);
        }
    const uint64_t shallow = waiting.size();

    std::vector<std::pair<size_t, float>> ring;
    while (!waiting.empty()) {
        ring.clear();
        std::vector<size_t> still;
        for (size_t k : waiting) {
            const int x = (int)(k % nx), y = (int)(k / nx);
            double sum = 0.0;
            int count = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int qx = x + dx, qy = y + dy;
                    if ((dx == 0 && dy == 0) || qx < 0 || qy < 0 || qx >= nx || qy >= ny) continue;
                    const size_t q = (size_t)qy * nx + qx;
                    if (grid->land[q] || state[q] != 0) continue;   // only earlier rings count
                    sum += grid->depth_m[q];
                    count++;
                }
            if (count > 0)
                ring.emplace_back(k, (float)(sum / count));
            else
                still.push_back(k);
        }
        if (ring.empty()) break;   // what is left touches no resolved water
        for (const auto &[k, depth] : ring) {
            grid->depth_m[k] = depth;
            state[k] = 0;
        }
        waiting.swap(still);
    }
    for (size_t k : waiting) grid->depth_m[k] = threshold_m;
    return shallow;
}

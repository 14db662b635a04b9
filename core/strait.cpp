/*
 * Strait transmission zones; see core/strait.h.
 *
 * Two notions of "closed" are used. For the side count a neighbour is closed when it is
 * outside the grid or solid. For the channel and surroundings tests a cell is blocked
 * when it is outside the grid or solid and not on the open eastern boundary. The rules
 * are tried in order and the first that decides answers.
 */
#include "core/strait.h"

namespace {

struct StraitView {
    const TsunamiGrid *grid;
    int nx, ny;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < nx && y < ny; }
    size_t index(int x, int y) const { return (size_t)y * (size_t)nx + (size_t)x; }
    bool solid(int x, int y) const { return grid->solid && grid->solid[index(x, y)] == 1; }
    bool east_open(int x, int y) const { return grid->east_open && grid->east_open[index(x, y)] != 0; }
    bool forced_water(int x, int y) const {
        return grid->land_override && grid->land_override[index(x, y)] == 0;
    }
    bool side_closed(int x, int y) const { return !inside(x, y) || solid(x, y); }
    bool channel_blocked(int x, int y) const { return !inside(x, y) || (solid(x, y) && !east_open(x, y)); }
};

bool grid_cell_is_strait(const StraitView &v, int gx, int gy) {
    if (!v.inside(gx, gy) || v.solid(gx, gy) || v.east_open(gx, gy)) return false;
    if (v.forced_water(gx, gy)) return true;

    int closed = v.side_closed(gx - 1, gy) + v.side_closed(gx + 1, gy) + v.side_closed(gx, gy - 1) +
                 v.side_closed(gx, gy + 1);
    if (closed >= 2) return true;

    if (v.grid->land_override) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if ((dx || dy) && v.inside(gx + dx, gy + dy) && v.forced_water(gx + dx, gy + dy)) return true;
    }

    // Channel width: within two cells along each direction.
    static const int dir_dx[4] = {-1, 1, 0, 0};
    static const int dir_dy[4] = {0, 0, -1, 1};
    bool dir_blocked[4], dir_open[4];
    for (int d = 0; d < 4; d++) {
        dir_blocked[d] = dir_open[d] = false;
        for (int s = 1; s <= 2; s++) {
            if (v.channel_blocked(gx + s * dir_dx[d], gy + s * dir_dy[d]))
                dir_blocked[d] = true;
            else
                dir_open[d] = true;
        }
    }
    if (dir_blocked[2] && dir_blocked[3] && dir_open[0] && dir_open[1]) return true;   // channel along x
    if (dir_blocked[0] && dir_blocked[1] && dir_open[2] && dir_open[3]) return true;   // channel along y

    // Mixed surroundings in the 5 by 5 block around the cell.
    int open = 0, blocked = 0;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            if (!dx && !dy) continue;
            if (v.channel_blocked(gx + dx, gy + dy))
                blocked++;
            else
                open++;
        }
    int open_dirs = dir_open[0] + dir_open[1] + dir_open[2] + dir_open[3];
    return open >= 5 && blocked >= 5 && open_dirs >= 2;
}

}  // namespace

bool visible_cell_is_strait_transmission_zone(const TsunamiGrid *grid, uint32_t pad, int px, int py) {
    if (!grid) return false;
    StraitView v{grid, (int)grid->nx, (int)grid->ny};
    return grid_cell_is_strait(v, px - (int)pad, py - (int)pad);
}

bool diagonal_move_crosses_strait_transmission_zone(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py,
                                                    int dx, int dy) {
    if (!grid || !sim) return false;
    const uint32_t pad = sim->pad;
    return visible_cell_is_strait_transmission_zone(grid, pad, px, py) ||
           visible_cell_is_strait_transmission_zone(grid, pad, px + dx, py + dy) ||
           visible_cell_is_strait_transmission_zone(grid, pad, px + dx, py) ||
           visible_cell_is_strait_transmission_zone(grid, pad, px, py + dy);
}

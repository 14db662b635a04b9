/*
 * The one rule by which heights are ranked into classes: a height's rank among
 * increasing class bounds is the number of bounds it exceeds, so a height equal to a
 * bound stays in the class below it (1.0 m is still in the "up to 1 m" class). The peer
 * report link's height classes and the forecast levels both rank with it.
 */
#pragma once

inline int height_rank_above(float height_m, const float *bounds, int count) {
    int rank = 0;
    while (rank < count && height_m > bounds[rank]) rank++;
    return rank;
}

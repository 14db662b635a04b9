/*
 * Forecast zone names and the station zone repair: the fixed tables through the
 * loader, the two neighbour votes directly on small station sets.
 */
#include "core/zones.h"
#include "core/grid.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The ids sit on both sides of each boundary: 66 and 68 around the "outside_forecast_zone" id 67,
// 93 as the last named id, and 0, 94 and -1 as values that must give "unknown" rather than read
// beyond the names.
TEST(ZoneNames, SampleIdsAndUnknowns) {
    const struct {
        int32_t id;
        const char *name;
    } cases[] = {
        {1, "オホーツク海沿岸"},      {12, "福島県"},
        {16, "千葉県九十九里・外房"}, {21, "相模湾・三浦半島"},
        {42, "広島県"},               {45, "愛媛県宇和海沿岸"},
        {48, "山口県瀬戸内海沿岸"},   {49, "山口県日本海沿岸"},
        {66, "宮古島・八重山地方"},   {67, "outside_forecast_zone"},
        {68, "강원 북부 해안"},       {91, "인천.경기 남부 해안"},
        {93, "울릉도 해안"},          {0, "unknown"},
        {94, "unknown"},              {-1, "unknown"},
    };
    for (const auto &c : cases) EXPECT_STREQ(forecast_zone_name_from_id(c.id), c.name) << "id " << c.id;
}

TEST(ZoneNames, All93AreDistinct) {
    std::set<std::string> names;
    for (int32_t id = 1; id <= 93; id++) {
        const std::string name = forecast_zone_name_from_id(id);
        // The size check below can't catch this alone: one missing name would add "unknown" once
        // and the set would still hold 93 entries.
        EXPECT_NE(name, "unknown") << "id " << id;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 93u);
}

namespace {

// Loads a 4 x 4 grid with `count` stations that have no position and zone 0, so only
// the fixed tables can change their zones.
TsunamiGrid load_unplaced_stations(uint32_t count) {
    std::vector<grid_fixture::Station> stations(count, {-1, 0});
    return grid_fixture::load_test_grid(4, 4, grid_fixture::uniform_depths(4, 4, 100.0f), stations);
}

}  // namespace

TEST(ZoneRepair, FixedTablesDuringLoading) {
    // 4891 is the highest station number in the cases, so each of them has an entry to check.
    TsunamiGrid g = load_unplaced_stations(4891);
    const struct {
        uint32_t number;
        int32_t zone;
    } cases[] = {
        {1463, 48}, {1483, 48}, {1500, 49}, {1501, 49}, {1502, 49}, {1524, 49},   // moved on at the end
        {2683, 28}, {1141, 58}, {3862, 4},  {3861, 5},  {4891, 6},  {1647, 83},   // single stations
        {1610, 35}, {1558, 42}, {1503, 48}, {1604, 48}, {1068, 45}, {2169, 17},
        {1182, 81}, {1183, 80}, {1324, 78}, {3007, 68}, {3187, 68}, {2810, 69},   // KMA table
        {2440, 72}, {2442, 72}, {1519, 83}, {1759, 83}, {2809, 91}, {2786, 92},
        {2791, 93}, {2877, 93}, {2652, 90}, {1985, 82}, {2204, 86},
        {1, 0},     {1464, 0},  {2000, 0},  {4890, 0},                           // untouched
    };
    // Station numbers start at 1 and the arrays at 0: station 4891 is entry 4890, the last one.
    for (const auto &c : cases) EXPECT_EQ(g.station_zone[c.number - 1], c.zone) << "station " << c.number;
    uint32_t assigned = 0;
    for (uint32_t i = 0; i < g.station_count; i++) assigned += g.station_zone[i] != 0;
    // The sum is 487. A station in two lists would be counted once here and make the total fall
    // short.
    EXPECT_EQ(assigned, 6u + 50u + 431u);   // the three lists share no station
    free_grid_data(&g);
}

// With 1490 stations the last valid entry is 1489. Table numbers such as 1500 or 4891 must be
// passed over without a write beyond the array, while the lower ones still apply.
TEST(ZoneRepair, NumbersBeyondTheStationCountAreSkipped) {
    TsunamiGrid g = load_unplaced_stations(1490);
    EXPECT_EQ(g.station_zone[1463 - 1], 48);
    EXPECT_EQ(g.station_zone[1483 - 1], 48);
    EXPECT_EQ(g.station_zone[1489 - 1], 48);   // from the single-station list
    EXPECT_EQ(g.station_zone[1490 - 1], 48);
    EXPECT_EQ(g.station_zone[1488 - 1], 0);
    free_grid_data(&g);
}

namespace {

constexpr uint32_t NX = 30, NY = 30;
// Column and row 10 leave room for offsets of 5 in each direction, clear of the grid edges and of
// the eastern columns where the outside-zone vote is not taken.
constexpr int32_t CX = 10, CY = 10;   // the voting station

struct Neighbour {
    int dx, dy;
    int32_t zone;
};

// Station 0 at (CX, CY) with `zone`, then the neighbours; returns station 0's zone
// after the repair.
int32_t vote(int32_t zone, const std::vector<Neighbour> &neighbours, int32_t x = CX) {
    std::vector<int32_t> cells = {CY * (int32_t)NX + x};
    std::vector<int32_t> zones = {zone};
    for (const Neighbour &n : neighbours) {
        // The column is not checked: x + dx must stay within 0 to 29, or the cell lands in another
        // row. From x = 29, dx = 1 would give 330, which is column 0 of row 11.
        cells.push_back((CY + n.dy) * (int32_t)NX + x + n.dx);
        zones.push_back(n.zone);
    }
    // The repair writes into `zones` in place. The voting station is entry 0, so it comes before
    // its neighbours in a pass.
    repair_station_zones(zones.data(), cells.data(), (uint32_t)zones.size(), NX, NY);
    return zones[0];
}

// `count` neighbours of one zone on distinct cells within distance 2.
std::vector<Neighbour> ring(std::vector<Neighbour> list, int count, int32_t zone) {
    // The 24 offsets are the 5 by 5 block around the station without its centre, so the list size
    // plus `count` must not exceed 24.
    static const int offsets[][2] = {{1, 0},  {-1, 0}, {0, 1},  {0, -1}, {1, 1},   {-1, -1}, {1, -1},  {-1, 1},
                                     {2, 0},  {-2, 0}, {0, 2},  {0, -2}, {2, 1},   {-2, -1}, {1, 2},   {-1, -2},
                                     {2, -1}, {-2, 1}, {1, -2}, {-1, 2}, {2, 2},   {-2, -2}, {2, -2},  {-2, 2}};
    // Taken before the loop because the list grows inside it. Nested calls go on where the inner
    // one stopped: after four neighbours of zone 12, the first of zone 13 gets entry 4, (1, 1).
    const size_t used = list.size();
    for (int k = 0; k < count; k++) list.push_back({offsets[used + k][0], offsets[used + k][1], zone});
    return list;
}

}  // namespace

// The cases sit in pairs around each limit. Three equal votes are unanimous but one short of the
// four needed; 7 of 10 just reaches the share that 3 of 5 misses. The offsets (3, 4), (-4, 3), (5,
// 0) and (0, -5) are all exactly 5 away, while (5, 1) is about 5.1 away and leaves only three
// votes.
TEST(ZoneRepair, OutsideZoneVote) {
    const struct {
        const char *name;
        std::vector<Neighbour> neighbours;
        int32_t expected;
    } cases[] = {
        {"four of 12 and one of 13: 80 %", ring(ring({}, 4, 12), 1, 13), 12},
        {"three of 12 and two of 13: 60 %", ring(ring({}, 3, 12), 2, 13), 67},
        {"seven of 12 and three of 13: exactly 70 %", ring(ring({}, 7, 12), 3, 13), 12},
        {"tie of two zones", ring(ring({}, 3, 12), 3, 13), 67},
        {"only three JMA votes", ring({}, 3, 12), 67},
        {"four JMA votes, two outside", ring(ring({}, 4, 12), 2, 67), 12},
        {"four JMA votes, three outside", ring(ring({}, 4, 12), 3, 67), 67},
        {"Korean neighbours equal to JMA", ring(ring({}, 4, 12), 4, 70), 12},
        {"Korean neighbours outnumber JMA", ring(ring({}, 4, 12), 5, 70), 67},
        {"ids up to 100 count as Korean", ring(ring({}, 4, 12), 5, 100), 67},
        {"ids above 100 do not count", ring(ring({}, 4, 12), 5, 101), 12},
        {"distance 5 counts", {{3, 4, 12}, {-4, 3, 12}, {5, 0, 12}, {0, -5, 12}}, 12},
        {"distance just above 5 does not",  {{3, 4, 12}, {-4, 3, 12}, {5, 0, 12}, {5, 1, 12}}, 67},
    };
    // An expected 67 means the vote failed and the station kept its zone.
    for (const auto &c : cases) EXPECT_EQ(vote(67, c.neighbours), c.expected) << c.name;
}

TEST(ZoneRepair, OutsideZoneVoteSkipsTheEasternEdgeAndUnplacedStations) {
    const std::vector<Neighbour> strong = ring({}, 6, 12);
    // The same five neighbours vote in both calls, so only the column decides: 28 is left alone,
    // 27 is repaired. All offsets point west or stay in the column, which keeps the cells in their
    // rows.
    EXPECT_EQ(vote(67, {{-1, 0, 12}, {-2, 0, 12}, {-1, 1, 12}, {-1, -1, 12}, {-2, 1, 12}}, NX - 2), 67);
    EXPECT_EQ(vote(67, {{-1, 0, 12}, {-2, 0, 12}, {-1, 1, 12}, {-1, -1, 12}, {-2, 1, 12}}, NX - 3), 12);

    // Neighbours without a position do not vote.
    std::vector<int32_t> cells = {CY * (int32_t)NX + CX, -1, -1, -1, -1, -1};
    // Five votes for zone 12 would be enough to win if the cells of -1 were counted.
    std::vector<int32_t> zones = {67, 12, 12, 12, 12, 12};
    repair_station_zones(zones.data(), cells.data(), (uint32_t)zones.size(), NX, NY);
    EXPECT_EQ(zones[0], 67);
}

TEST(ZoneRepair, VotesUseZonesChangedEarlierInTheSamePass) {
    // Station 0 takes zone 12 from its four western neighbours. Station 5 sees station
    // 0, one of those and two eastern zone-12 stations: four JMA votes only because
    // station 0 already changed.
    std::vector<int32_t> cells, zones;
    // Stations are numbered by the order of these calls, so reordering them changes who votes
    // first.
    auto add = [&](int x, int y, int32_t zone) {
        cells.push_back(y * (int32_t)NX + x);
        zones.push_back(zone);
    };
    add(10, 10, 67);
    add(9, 10, 12);
    add(8, 10, 12);
    add(9, 11, 12);
    add(9, 9, 12);
    // Station 5. Station 0 is 4 away, (9, 10) exactly 5, and the two eastern ones are near; (9, 9)
    // and (9, 11) at about 5.1 and (8, 10) at 6 are too far.
    add(14, 10, 67);
    add(16, 10, 12);
    add(15, 11, 12);
    repair_station_zones(zones.data(), cells.data(), (uint32_t)zones.size(), NX, NY);
    EXPECT_EQ(zones[0], 12);
    EXPECT_EQ(zones[5], 12);
}

// Zone 42 needs four votes and must also hold its own in two comparisons. Against zone 45, 4 to 1
// passes and 4 to 2 fails; among all JMA votes, 4 of 8 passes and 4 of 9 fails. Eight neighbours
// of zone 67 would make it 4 of 12 if they counted.
TEST(ZoneRepair, Zone45Vote) {
    const struct {
        const char *name;
        std::vector<Neighbour> neighbours;
        int32_t expected;
    } cases[] = {
        {"four of 42", ring({}, 4, 42), 42},
        {"three of 42", ring({}, 3, 42), 45},
        {"four of 42 and one of 45", ring(ring({}, 4, 42), 1, 45), 42},
        {"four of 42 and two of 45", ring(ring({}, 4, 42), 2, 45), 45},
        {"four of 42, one of 45, three others", ring(ring(ring({}, 4, 42), 1, 45), 3, 44), 42},
        {"four of 42, one of 45, four others", ring(ring(ring({}, 4, 42), 1, 45), 4, 44), 45},
        {"non-JMA neighbours do not count against", ring(ring({}, 4, 42), 8, 67), 42},
    };
    for (const auto &c : cases) EXPECT_EQ(vote(45, c.neighbours), c.expected) << c.name;
    // The zone-45 vote applies up to the eastern edge.
    EXPECT_EQ(vote(45, {{-1, 0, 42}, {-2, 0, 42}, {-1, 1, 42}, {-1, -1, 42}}, NX - 1), 42);
}

/*
 * Forecast zone names and the station zone repair.
 *
 * The zone ids in the grid file come from an automatic coastline match that is wrong
 * for a few hundred stations: Korean stations that need their official KMA zones,
 * single stations that landed in the neighbouring prefecture, stations on straits
 * left outside every zone. The repair fixes the known cases from two tables and then
 * lets doubtful stations take the zone of their neighbours (within 5 cells) by vote.
 * Votes change zones in place, so a station repaired earlier votes with its new zone.
 */
#include "core/zones.h"

#include <algorithm>
#include <vector>

// One correction, applied by assign_zone. Station numbers count from 1 while the arrays count from
// 0, so number 1182 changes station_zone[1181].
struct StationZonePair {
    uint32_t station_number;   // 1-based
    int32_t zone;
};

// Indexed by zone id - 1; the number beside each name is the id. The order is therefore part of
// the data, and an inserted or removed line would shift all names after it.
static const char *const JMA_FORECAST_ZONE_NAMES[66] = {
    "オホーツク海沿岸",   // 1
    "北海道太平洋沿岸東部",   // 2
    "北海道太平洋沿岸中部",   // 3
    "北海道太平洋沿岸西部",   // 4
    "北海道日本海沿岸北部",   // 5
    "北海道日本海沿岸南部",   // 6
    "陸奥湾",   // 7
    "青森県日本海沿岸",   // 8
    "青森県太平洋沿岸",   // 9
    "岩手県",   // 10
    "宮城県",   // 11
    "福島県",   // 12
    "秋田県",   // 13
    "山形県",   // 14
    "茨城県",   // 15
    "千葉県九十九里・外房",   // 16
    "千葉県内房",   // 17
    "東京湾内湾",   // 18
    "伊豆諸島",   // 19
    "小笠原諸島",   // 20
    "相模湾・三浦半島",   // 21
    "静岡県",   // 22
    "愛知県外海",   // 23
    "伊勢・三河湾",   // 24
    "三重県南部",   // 25
    "新潟県上中下越",   // 26
    "佐渡",   // 27
    "富山県",   // 28
    "石川県能登",   // 29
    "石川県加賀",   // 30
    "福井県",   // 31
    "京都府",   // 32
    "兵庫県北部",   // 33
    "兵庫県瀬戸内海沿岸",   // 34
    "淡路島南部",   // 35
    "大阪府",   // 36
    "和歌山県",   // 37
    "鳥取県",   // 38
    "島根県出雲・石見",   // 39
    "隠岐",   // 40
    "岡山県",   // 41
    "広島県",   // 42
    "香川県",   // 43
    "愛媛県瀬戸内海沿岸",   // 44
    "愛媛県宇和海沿岸",   // 45
    "徳島県",   // 46
    "高知県",   // 47
    "山口県瀬戸内海沿岸",   // 48
    "山口県日本海沿岸",   // 49
    "福岡県瀬戸内海沿岸",   // 50
    "福岡県日本海沿岸",   // 51
    "佐賀県北部",   // 52
    "長崎県西方",   // 53
    "壱岐・対馬",   // 54
    "有明・八代海",   // 55
    "熊本県天草灘沿岸",   // 56
    "大分県瀬戸内海沿岸",   // 57
    "大分県豊後水道沿岸",   // 58
    "宮崎県",   // 59
    "鹿児島県東部",   // 60
    "鹿児島県西部",   // 61
    "種子島・屋久島地方",   // 62
    "奄美群島・トカラ列島",   // 63
    "沖縄本島地方",   // 64
    "大東島地方",   // 65
    "宮古島・八重山地方",   // 66
};

// Indexed by the distance from the first KMA zone, so id 68 is entry 0 and id 93 entry 25. Id 67
// is in neither table.
static const char *const KMA_FORECAST_ZONE_NAMES[26] = {
    "강원 북부 해안",   // 68
    "강원 중부 해안",   // 69
    "강원 남부 해안",   // 70
    "경북 북부 해안",   // 71
    "경북 남부 해안",   // 72
    "울산 해안",   // 73
    "부산 해안",   // 74
    "거제시 동부 해안",   // 75
    "경남 중부 남해 해안",   // 76
    "경남 서부 남해 해안",   // 77
    "제주도 북부 해안",   // 78
    "제주도 동부 해안",   // 79
    "제주도 남부 해안",   // 80
    "제주도 서부 해안",   // 81
    "전남 동부 남해 해안",   // 82
    "전남 서부 남해 해안",   // 83
    "전남 남부 서해 해안",   // 84
    "전남 중부 서해 해안",   // 85
    "전남 북부 서해 해안",   // 86
    "전북 남부 서해 해안",   // 87
    "전북 북부 서해 해안",   // 88
    "충남 남부 서해 해안",   // 89
    "충남 북부 서해 해안",   // 90
    "인천.경기 남부 해안",   // 91
    "인천.경기 북부 해안",   // 92
    "울릉도 해안",   // 93
};

// Stations whose file zone is known to be wrong, in the order they were collected.
static const StationZonePair single_station_overrides[50] = {
    {2683, 28}, {1141, 58}, {1031, 59}, {1047, 56}, {2378, 33}, {2649, 12}, {2209, 18},
    {1610, 35}, {1637, 35}, {1247, 45}, {1245, 44}, {1266, 44}, {3861, 5}, {3862, 4},
    {1647, 83}, {2169, 17}, {1543, 42}, {1559, 42}, {1560, 42}, {1561, 42}, {1562, 42},
    {1582, 42}, {1603, 48}, {1604, 48}, {1628, 48}, {1629, 48}, {4891, 6}, {1068, 45},
    {1084, 45}, {1095, 45}, {1431, 48}, {1432, 48}, {1433, 48}, {1450, 48}, {1469, 48},
    {1489, 48}, {1490, 48}, {1491, 48}, {1503, 48}, {1504, 42}, {1505, 42}, {1525, 48},
    {1526, 42}, {1527, 42}, {1541, 48}, {1542, 42}, {1557, 48}, {1558, 42}, {1580, 48},
    {1581, 42},
};

// Korean coastal stations and their KMA zones, by station number.
static const StationZonePair kma_official_zone_assignments[431] = {
    {1182, 81}, {1183, 80}, {1184, 80}, {1185, 80}, {1186, 80}, {1193, 81}, {1194, 80},
    {1195, 80}, {1196, 80}, {1197, 80}, {1198, 80}, {1207, 81}, {1208, 80}, {1209, 79},
    {1221, 81}, {1222, 79}, {1238, 81}, {1239, 79}, {1258, 81}, {1259, 79}, {1274, 81},
    {1275, 79}, {1290, 81}, {1291, 81}, {1292, 79}, {1311, 81}, {1312, 81}, {1313, 79},
    {1324, 78}, {1325, 78}, {1326, 78}, {1327, 78}, {1328, 79}, {1342, 78}, {1343, 78},
    {1344, 78}, {1345, 78}, {1519, 83}, {1520, 83}, {1536, 83}, {1537, 83}, {1552, 83},
    {1553, 83}, {1574, 83}, {1575, 83}, {1576, 83}, {1596, 83}, {1597, 83}, {1598, 83},
    {1599, 83}, {1622, 83}, {1623, 83}, {1624, 83}, {1643, 83}, {1644, 83}, {1645, 83},
    {1646, 83}, {1669, 84}, {1670, 83}, {1671, 83}, {1672, 83}, {1673, 83}, {1674, 82},
    {1675, 82}, {1694, 84}, {1695, 83}, {1696, 83}, {1697, 83}, {1698, 83}, {1699, 83},
    {1700, 83}, {1701, 82}, {1702, 82}, {1703, 82}, {1704, 82}, {1725, 84}, {1726, 83},
    {1727, 83}, {1728, 83}, {1729, 82}, {1730, 82}, {1757, 84}, {1758, 84}, {1759, 83},
    {1760, 82}, {1761, 82}, {1762, 82}, {1763, 82}, {1764, 82}, {1777, 84}, {1778, 82},
    {1779, 82}, {1780, 82}, {1781, 82}, {1782, 77}, {1800, 84}, {1801, 82}, {1802, 82},
    {1803, 82}, {1804, 82}, {1805, 82}, {1806, 82}, {1807, 77}, {1840, 84}, {1841, 84},
    {1842, 84}, {1843, 84}, {1844, 82}, {1845, 82}, {1846, 82}, {1847, 82}, {1848, 77},
    {1876, 84}, {1877, 84}, {1878, 84}, {1879, 84}, {1880, 84}, {1881, 84}, {1882, 82},
    {1883, 82}, {1884, 77}, {1885, 77}, {1886, 77}, {1888, 75}, {1908, 85}, {1909, 85},
    {1910, 85}, {1911, 85}, {1912, 85}, {1913, 82}, {1914, 82}, {1915, 82}, {1916, 82},
    {1917, 77}, {1918, 77}, {1919, 77}, {1920, 76}, {1921, 75}, {1948, 85}, {1949, 85},
    {1950, 85}, {1951, 85}, {1952, 85}, {1953, 82}, {1954, 82}, {1955, 77}, {1956, 77},
    {1957, 76}, {1958, 75}, {1980, 85}, {1981, 85}, {1982, 85}, {1983, 85}, {1984, 85},
    {1985, 82}, {1986, 77}, {1987, 77}, {1988, 76}, {1989, 75}, {2001, 85}, {2002, 85},
    {2003, 85}, {2004, 77}, {2005, 76}, {2006, 76}, {2007, 76}, {2008, 76}, {2009, 75},
    {2021, 85}, {2022, 85}, {2023, 85}, {2029, 77}, {2030, 77}, {2031, 76}, {2032, 75},
    {2044, 85}, {2045, 85}, {2046, 85}, {2051, 76}, {2052, 75}, {2065, 85}, {2066, 85},
    {2067, 85}, {2070, 76}, {2071, 76}, {2072, 75}, {2084, 86}, {2085, 86}, {2086, 76},
    {2087, 76}, {2088, 76}, {2089, 75}, {2090, 74}, {2091, 74}, {2103, 86}, {2104, 86},
    {2105, 86}, {2106, 86}, {2107, 76}, {2108, 76}, {2111, 75}, {2112, 75}, {2113, 74},
    {2114, 74}, {2115, 74}, {2127, 86}, {2128, 86}, {2129, 86}, {2130, 74}, {2131, 74},
    {2132, 74}, {2144, 86}, {2145, 86}, {2146, 86}, {2147, 74}, {2148, 74}, {2159, 86},
    {2160, 86}, {2161, 86}, {2162, 74}, {2173, 86}, {2174, 74}, {2187, 86}, {2188, 74},
    {2204, 86}, {2205, 73}, {2214, 87}, {2215, 73}, {2224, 87}, {2225, 73}, {2234, 87},
    {2235, 73}, {2236, 73}, {2245, 87}, {2246, 73}, {2255, 87}, {2256, 73}, {2268, 87},
    {2269, 73}, {2293, 87}, {2294, 73}, {2320, 87}, {2321, 72}, {2338, 87}, {2339, 72},
    {2349, 87}, {2350, 87}, {2351, 72}, {2368, 88}, {2369, 72}, {2376, 88}, {2377, 72},
    {2386, 88}, {2387, 72}, {2393, 88}, {2394, 88}, {2395, 72}, {2400, 88}, {2401, 72},
    {2406, 88}, {2407, 72}, {2415, 88}, {2416, 88}, {2417, 88}, {2418, 72}, {2428, 88},
    {2429, 72}, {2437, 89}, {2438, 88}, {2439, 88}, {2440, 72}, {2441, 72}, {2442, 72},
    {2449, 89}, {2450, 72}, {2451, 72}, {2462, 89}, {2463, 72}, {2471, 89}, {2472, 72},
    {2479, 89}, {2480, 72}, {2487, 89}, {2488, 71}, {2498, 90}, {2499, 71}, {2509, 90},
    {2510, 89}, {2511, 90}, {2512, 71}, {2519, 90}, {2520, 90}, {2521, 71}, {2526, 90},
    {2527, 90}, {2528, 71}, {2533, 90}, {2534, 90}, {2535, 71}, {2541, 90}, {2542, 90},
    {2543, 71}, {2549, 90}, {2550, 90}, {2551, 71}, {2557, 90}, {2558, 90}, {2559, 90},
    {2560, 90}, {2561, 71}, {2567, 90}, {2568, 90}, {2569, 90}, {2570, 90}, {2571, 71},
    {2580, 90}, {2581, 71}, {2586, 90}, {2587, 71}, {2597, 90}, {2598, 71}, {2608, 90},
    {2609, 71}, {2623, 90}, {2624, 90}, {2625, 90}, {2626, 71}, {2633, 90}, {2634, 90},
    {2635, 90}, {2636, 71}, {2644, 90}, {2645, 71}, {2652, 90}, {2653, 71}, {2662, 91},
    {2663, 91}, {2664, 91}, {2665, 91}, {2666, 91}, {2667, 71}, {2676, 91}, {2677, 91},
    {2678, 91}, {2679, 91}, {2680, 71}, {2690, 91}, {2691, 70}, {2708, 91}, {2709, 91},
    {2710, 91}, {2711, 70}, {2722, 91}, {2723, 70}, {2734, 91}, {2735, 91}, {2736, 70},
    {2747, 91}, {2748, 91}, {2749, 91}, {2750, 91}, {2751, 70}, {2762, 91}, {2763, 91},
    {2764, 70}, {2773, 91}, {2774, 91}, {2775, 70}, {2786, 92}, {2787, 91}, {2788, 91},
    {2789, 91}, {2790, 70}, {2791, 93}, {2792, 93}, {2808, 92}, {2809, 91}, {2810, 69},
    {2811, 93}, {2812, 93}, {2833, 92}, {2834, 69}, {2835, 93}, {2836, 93}, {2850, 92},
    {2851, 92}, {2852, 92}, {2853, 92}, {2854, 92}, {2855, 69}, {2856, 93}, {2857, 93},
    {2870, 92}, {2871, 92}, {2872, 92}, {2873, 92}, {2874, 69}, {2875, 93}, {2876, 93},
    {2877, 93}, {2887, 92}, {2888, 69}, {2898, 92}, {2899, 92}, {2900, 69}, {2914, 92},
    {2915, 69}, {2926, 92}, {2927, 69}, {2943, 69}, {2964, 69}, {2981, 69}, {2996, 69},
    {3007, 68}, {3019, 68}, {3031, 68}, {3045, 68}, {3058, 68}, {3072, 68}, {3087, 68},
    {3095, 68}, {3104, 68}, {3114, 68}, {3126, 68}, {3140, 68}, {3147, 68}, {3155, 68},
    {3163, 68}, {3171, 68}, {3179, 68}, {3187, 68},
};

// The range tests keep each index inside its table: id 16 reads entry 15 of the Japanese names, id
// 74 entry 6 of the Korean ones. Ids outside the known ranges give "unknown", never null, and the
// strings are constants that the caller must not free.
const char *forecast_zone_name_from_id(int32_t id) {
    if (id >= FORECAST_ZONE_JMA_FIRST && id <= FORECAST_ZONE_JMA_LAST) return JMA_FORECAST_ZONE_NAMES[id - 1];
    if (id == FORECAST_ZONE_OUTSIDE) return "outside_forecast_zone";
    if (id >= FORECAST_ZONE_KMA_FIRST && id <= FORECAST_ZONE_KMA_LAST)
        return KMA_FORECAST_ZONE_NAMES[id - FORECAST_ZONE_KMA_FIRST];
    return "unknown";
}

// The vote radius squared, so that distances can be compared in integers without a root. It must
// stay the square of VOTE_RADIUS: an offset of (3, 4) gives 25 and is inside, (4, 4) gives 32 and
// is outside.
static constexpr int64_t VOTE_RADIUS_SQ = 25;
// Sets how many rows are searched; if it were smaller than the root of VOTE_RADIUS_SQ, neighbours
// would be missed.
static constexpr int64_t VOTE_RADIUS = 5;

// False for stations outside every zone and for Korean ones, which the votes therefore have to
// count separately or leave out.
static bool is_jma_zone(int32_t z) { return z >= FORECAST_ZONE_JMA_FIRST && z <= FORECAST_ZONE_JMA_LAST; }

namespace {

// Stations with a non-negative index, sorted by index: since indices are row-major,
// the stations within VOTE_RADIUS rows of a station form one contiguous run.
struct StationNeighbourhood {
    // Borrowed from the caller, so the array must outlive this object and keep its values, or the
    // sorted order no longer holds.
    const int32_t *cell;
    // Kept in 64 bits so that the row products and the negative rows near the grid's first row are
    // computed without wrapping.
    int64_t nx;
    // Holds station indices (0-based), not cell indices; the cell is looked up through cell[].
    std::vector<uint32_t> by_cell;

    // The order depends on positions only, not on zones, so one instance serves both votes even
    // though they change zones as they go.
    StationNeighbourhood(const int32_t *station_cell, uint32_t count, uint32_t grid_nx)
        : cell(station_cell), nx(grid_nx) {
        for (uint32_t i = 0; i < count; i++)
            if (cell[i] >= 0) by_cell.push_back(i);
        // The stable sort keeps stations that share a cell in station order, so the visiting order
        // is fully determined by the input.
        std::stable_sort(by_cell.begin(), by_cell.end(),
                         [&](uint32_t a, uint32_t b) { return cell[a] < cell[b]; });
    }

    // Calls visit(j) for every other station j with a non-negative index within the
    // vote radius of station i (whose index must be non-negative).
    template <typename Visit>
    void for_each_neighbour(uint32_t i, Visit visit) const {
        // Splits the row-major index into column and row: with nx = 100, index 1234 is column 34,
        // row 12.
        const int64_t x = cell[i] % nx, y = cell[i] / nx;
        // Half-open index range covering the rows from y - 5 to y + 5. For row 12 and nx = 100 it
        // runs from 700 up to but not including 1800. Near the first row lo is negative, and the
        // search then starts at the first station.
        const int64_t lo = (y - VOTE_RADIUS) * nx, hi = (y + VOTE_RADIUS + 1) * nx;
        // A binary search finds the first station of the run, so a visit does not have to scan all
        // stations; the loop then stops at the first index beyond the last row.
        auto it = std::lower_bound(by_cell.begin(), by_cell.end(), lo,
                                   [&](uint32_t s, int64_t v) { return (int64_t)cell[s] < v; });
        for (; it != by_cell.end() && (int64_t)cell[*it] < hi; ++it) {
            const uint32_t j = *it;
            // Only the station itself is skipped. Another station in the same cell is at distance
            // 0 and does get a visit.
            if (j == i) continue;
            // The row range says nothing about columns, so the real distance is tested here. This
            // also rejects stations with a close index at the opposite end of a neighbouring row.
            const int64_t dx = cell[j] % nx - x, dy = cell[j] / nx - y;
            if (dx * dx + dy * dy <= VOTE_RADIUS_SQ) visit(j);
        }
    }
};

}  // namespace

static void assign_zone(int32_t *station_zone, uint32_t station_count, uint32_t station_number, int32_t zone) {
    // Numbers beyond the station count are ignored, so the fixed tables can be applied to a grid
    // with fewer stations. Number 0 is refused because it would index before the array.
    if (station_number == 0 || station_number > station_count) return;
    station_zone[station_number - 1] = zone;
}

// A station left outside every zone away from the eastern edge takes the zone of its
// Japanese neighbours when they clearly agree (70 % of their votes) and the
// neighbourhood is neither Korean nor itself mostly outside.
static void vote_outside_zone_stations(int32_t *station_zone, const int32_t *station_cell, uint32_t station_count,
                                       uint32_t nx, uint32_t ny, const StationNeighbourhood &hood) {
    // Computed in 64 bits; an index at or beyond it does not lie in the grid, and such a station
    // gets no vote.
    const int64_t n = (int64_t)nx * (int64_t)ny;
    for (uint32_t i = 0; i < station_count; i++) {
        const int32_t cell = station_cell[i];
        if (station_zone[i] != FORECAST_ZONE_OUTSIDE || cell < 0 || cell >= n) continue;
        // The last two columns keep the outside zone: with nx = 100 these are columns 98 and 99.
        // The signed arithmetic matters for a grid one cell wide, where nx - 2 would wrap if
        // unsigned.
        if (cell % (int64_t)nx >= (int64_t)nx - 2) continue;

        // Indexed directly by zone id, hence one element more than the last Japanese id; element 0
        // stays unused. The counts start afresh for each station.
        int votes[FORECAST_ZONE_JMA_LAST + 1] = {};
        int jp = 0, outside = 0, korean = 0;
        hood.for_each_neighbour(i, [&](uint32_t j) {
            // Reads the current zone, so the result depends on station order: a station changed
            // earlier in this loop already votes as Japanese and no longer counts as outside.
            const int32_t z = station_zone[j];
            if (is_jma_zone(z)) {
                votes[z]++;
                jp++;
            } else if (z == FORECAST_ZONE_OUTSIDE) {
                outside++;
            } else if (z >= FORECAST_ZONE_KMA_FIRST && z <= 100) {
                korean++;
            }
        });
        // Needs at least 4 Japanese neighbours, at most 2 outside ones and no more Korean than
        // Japanese ones. Otherwise the station stays outside.
        if (!(jp > 3 && outside < 3 && korean <= jp)) continue;
        int32_t best_zone = 0;
        int best = 0;
        for (int32_t z = FORECAST_ZONE_JMA_FIRST; z <= FORECAST_ZONE_JMA_LAST; z++) {
            // With equal counts the lowest zone id is kept, but that never decides a result: two
            // equal leaders have at most half of the votes each and fail the 70 % test below.
            if (votes[z] > best) {
                best = votes[z];
                best_zone = z;
            }
        }
        // Cross-multiplied to stay in integers: with 10 Japanese votes the leader needs 7, with 4
        // it needs 3, since 300 >= 280. As at least 4 votes were required above, best_zone is a
        // real zone whenever this holds.
        if ((int64_t)best * 100 >= (int64_t)jp * 70) station_zone[i] = best_zone;
    }
}

// A station labelled Uwa Sea coast (45) among Hiroshima (42) stations belongs to Hiroshima.
static void vote_zone_45_stations(int32_t *station_zone, const int32_t *station_cell, uint32_t station_count,
                                  const StationNeighbourhood &hood) {
    for (uint32_t i = 0; i < station_count; i++) {
        // Stations without a cell have no position to search around, and for_each_neighbour
        // requires a non-negative index.
        if (station_zone[i] != 45 || station_cell[i] < 0) continue;
        int votes_for_42 = 0, votes_for_45 = 0, votes_other = 0;
        // Outside and Korean neighbours are not counted at all here, so they neither help nor
        // hinder the change to 42.
        hood.for_each_neighbour(i, [&](uint32_t j) {
            const int32_t z = station_zone[j];
            if (z == 42) votes_for_42++;
            else if (z == 45) votes_for_45++;
            else if (is_jma_zone(z)) votes_other++;
        });
        // Needs at least 4 neighbours in 42, at most one in 45, and 42 holding at least half of
        // the Japanese votes. With 5 in 42 and 1 in 45, up to 4 others still allow the change; a
        // fifth prevents it.
        if (votes_for_42 > 3 && votes_for_45 < 2 && votes_for_45 + votes_other <= votes_for_42)
            station_zone[i] = 42;
    }
}

// Changes station_zone in place and only reads station_cell; both need station_count entries. The
// steps run from fixed corrections to votes to a last fixed correction, and later steps overwrite
// earlier ones. The four stations moved to 49 at the end take part in both votes as 48.
void repair_station_zones(int32_t *station_zone, const int32_t *station_cell,
                          uint32_t station_count, uint32_t nx, uint32_t ny) {
    // Returns without changing anything for missing arrays or no stations. A zero nx is refused
    // because the index is divided by it to find rows and columns.
    if (!station_zone || !station_cell || station_count == 0 || nx == 0) return;

    // Yamaguchi Seto Inland Sea coast first; four of these are moved on at the end.
    for (uint32_t number : {1463u, 1483u, 1500u, 1501u, 1502u, 1524u})
        assign_zone(station_zone, station_count, number, 48);
    // Both tables are applied before the votes, so corrected stations already vote with their
    // right zones. This one also moves station 1647 to KMA zone 83, although its other entries are
    // Japanese zones.
    for (const StationZonePair &p : single_station_overrides)
        assign_zone(station_zone, station_count, p.station_number, p.zone);
    for (const StationZonePair &p : kma_official_zone_assignments)
        assign_zone(station_zone, station_count, p.station_number, p.zone);

    // Built once from the cell indices, which the repair never changes.
    const StationNeighbourhood hood(station_cell, station_count, nx);
    // Runs before the vote on zone 45 because its results feed that one: a station it places in 42
    // adds a vote there, and one it places in 45 is examined in turn.
    vote_outside_zone_stations(station_zone, station_cell, station_count, nx, ny, hood);
    vote_zone_45_stations(station_zone, station_cell, station_count, hood);

    for (uint32_t number : {1500u, 1501u, 1502u, 1524u})
        assign_zone(station_zone, station_count, number, 49);
}

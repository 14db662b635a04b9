/*
 * Time-series recorders and their files: picking stations, the same-time overwrite,
 * restarts and growth; the CSV and SVG texts; the file-name rules; the export command
 * on the fake platform, including writes that fail.
 */
#include "render/time_series.h"

#include "platform/status.h"
#include "core/run.h"
#include "program/run.h"
#include "tests/render/render_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that line ends reach the comparison unchanged. A file that cannot be
// opened gives an empty string.
std::string read_text(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Splits at newlines and drops them. A newline at the end of the text adds no empty last line, so
// the size is the number of lines written.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    return lines;
}

// A 10 x 6 sea of depth 1 m (so a station reads eta unscaled) with three stations.
struct TimeSeriesWorld : RenderWorld {
    // The stations get indexes 0, 1 and 2, which messages and file names show as 1, 2 and 3. The
    // recorders are global, so any left from before are dropped once the world is installed.
    TimeSeriesWorld() : RenderWorld(10, 6) {
        for (float &d : depth) d = 1.0f;
        add_station(2, 1, 12);
        add_station(5, 2, 13);
        add_station(8, 4, 68);
        install();
        time_series_free();
    }
    // The recorders outlive the world unless freed here, and they refer to its stations by index.
    ~TimeSeriesWorld() { time_series_free(); }
    // Sets the water level at a station's cell. The level array has a border of 80 cells on each
    // side, so a row is nx + 160 long. Station 0 at (2, 1) is at 81 * 170 + 82 = 13852.
    void set_level(int station, float v) {
        int cell = station_cell[station];
        int x = cell % (int)nx, y = cell / (int)nx;
        eta[(size_t)(y + 80) * (nx + 160) + x + 80] = v;
    }
};

// A directory for one test, removed with its contents by the destructor, which also runs when an
// ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/ts_test_XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const std::string &name) const { return path_ / name; }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Recorders
// ---------------------------------------------------------------------------

TEST(TimeSeriesRecorder, PickReplaceAndAdd) {
    TimeSeriesWorld w;
    // The second argument tells whether the pick replaces the selection (true) or adds to it
    // (false). Index 1 is reported as station #2.
    time_series_add_station(1, true, 45);
    EXPECT_TRUE(contains(g_status, "Time-series station selected: #2, station_id 13, ")) << g_status;
    EXPECT_TRUE(contains(g_status, ". Recording starts at t=45 s.")) << g_status;
    ASSERT_EQ(g_ts_rec_count, 1u);
    EXPECT_EQ(g_ts_station_i, 1);
    ASSERT_EQ(g_ts_recorders[0].sample_count, 1u);   // the first sample at once
    EXPECT_EQ(g_ts_recorders[0].samples[0].time_s, 45);
    EXPECT_EQ(g_ts_recorders[0].sample_capacity, TIME_SERIES_SAMPLES_START);

    time_series_add_station(2, false, 45);
    EXPECT_TRUE(contains(g_status, "Added time-series station: #3, station_id 68, ")) << g_status;
    EXPECT_TRUE(contains(g_status, ". Multi selected: 2 station(s).")) << g_status;
    EXPECT_EQ(g_ts_station_i, 2);

    // Picking the same station again only selects it.
    time_series_add_station(1, false, 60);
    EXPECT_STREQ(g_status, "Station #2 is already selected. Multi selected: 2 station(s).");
    EXPECT_EQ(g_ts_rec_count, 2u);
    EXPECT_EQ(g_ts_station_i, 1);
    // Selecting it again at 60 s takes no new sample; the one from 45 s is still alone.
    EXPECT_EQ(g_ts_recorders[0].sample_count, 1u);

    // Unknown and disabled stations are ignored.
    w.station_flag[0] = 0;
    // -1 is below the range, 0 has just been disabled and 3 is one past the last station. Although
    // replacement is asked for, the two recorders stay, so a refused pick must not clear the
    // selection first.
    for (int bad : {-1, 0, 3}) time_series_add_station(bad, true, 0);
    EXPECT_EQ(g_ts_rec_count, 2u);

    // A replacing pick drops both recorders and leaves one for the new station, while the array
    // keeps its starting capacity.
    time_series_add_station(2, true, 90);
    ASSERT_EQ(g_ts_rec_count, 1u);
    EXPECT_EQ(g_ts_recorders[0].station, 2);
    EXPECT_EQ(g_ts_rec_capacity, TIME_SERIES_RECORDERS_START);

    time_series_free();
    EXPECT_EQ(g_ts_recorders, nullptr);
    EXPECT_EQ(g_ts_rec_count, 0u);
    EXPECT_EQ(g_ts_rec_capacity, 0u);
    EXPECT_EQ(g_ts_station_i, -1);
}

TEST(TimeSeriesRecorder, SameTimeOverwritesTheLastSample) {
    TimeSeriesWorld w;
    w.set_level(0, 0.25f);
    time_series_add_station(0, true, 15);
    w.set_level(0, -0.5f);
    w.station_peak[0] = 0.75f;
    // The time equals that of the last sample, so the sample is rewritten instead of a second one
    // being added for 15 s.
    time_series_record_current(15);   // a redraw without a step
    // The reference stays valid because no station is added below; adding one could move the
    // recorder array. Sample growth changes only the fields read through it.
    const TimeSeriesRecorder &r = g_ts_recorders[0];
    ASSERT_EQ(r.sample_count, 1u);
    EXPECT_EQ(r.samples[0].time_s, 15);
    EXPECT_EQ(r.samples[0].level_m, -0.5f);
    // The rise is cut off at zero when the level is below it, so -0.5 gives 0. The peak comes from
    // the station's own peak value, here 0.75, not from the recorded levels.
    EXPECT_EQ(r.samples[0].positive_rise_m, 0.0f);
    EXPECT_EQ(r.samples[0].peak_positive_rise_m, 0.75f);

    w.set_level(0, 0.125f);
    time_series_record_current(30);
    ASSERT_EQ(r.sample_count, 2u);
    EXPECT_EQ(r.samples[1].time_s, 30);
    EXPECT_EQ(r.samples[1].level_m, 0.125f);
    EXPECT_EQ(r.samples[1].positive_rise_m, 0.125f);
    EXPECT_EQ(r.last_time_s, 30);
}

TEST(TimeSeriesRecorder, ResetKeepsMemoryAndRecordsTimeZero) {
    TimeSeriesWorld w;
    time_series_add_station(0, true, 0);
    time_series_add_station(1, false, 0);
    // The 5000 steps follow the sample taken at time 0 when the station was picked, which makes
    // 5001. The sample array has doubled once to hold them.
    for (int t = 15; t <= 15 * 5000; t += 15) time_series_record_current(t);
    EXPECT_EQ(g_ts_recorders[0].sample_count, 5001u);
    EXPECT_EQ(g_ts_recorders[0].sample_capacity, 2 * TIME_SERIES_SAMPLES_START);
    w.set_level(1, 0.5f);
    // Each recorder is emptied and then takes one sample at time 0 with the present level, which
    // is why the 0.5 m set just above appears in it. The capacity is not given back.
    time_series_reset();
    for (size_t i = 0; i < 2; i++) {
        const TimeSeriesRecorder &r = g_ts_recorders[i];
        ASSERT_EQ(r.sample_count, 1u);
        EXPECT_EQ(r.samples[0].time_s, 0);
        EXPECT_EQ(r.last_time_s, 0);
        EXPECT_EQ(r.sample_capacity, 2 * TIME_SERIES_SAMPLES_START);
    }
    EXPECT_EQ(g_ts_recorders[1].samples[0].level_m, 0.5f);
}

TEST(TimeSeriesRecorder, RecorderArrayDoubles) {
    RenderWorld w(30, 2);
    for (int x = 0; x < 30; x++) w.add_station(x, 0, 1);
    w.install();
    time_series_free();
    // The seventeenth recorder no longer fits in 16 places, so the capacity becomes 32. The loop
    // over the stations checks that the move to the larger array keeps every recorder and its
    // order.
    for (int s = 0; s < 17; s++) time_series_add_station(s, false, 0);
    EXPECT_EQ(g_ts_rec_count, 17u);
    EXPECT_EQ(g_ts_rec_capacity, 32u);
    for (int s = 0; s < 17; s++) EXPECT_EQ(g_ts_recorders[s].station, s);
    time_series_free();
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

TEST(TimeSeriesPaths, StationSetNames) {
    // An extension is removed only if its dot comes after the last slash or backslash: "out.d/set"
    // keeps its directory whole. Only the last extension goes, so "a.b.csv" becomes "a.b". The
    // number is padded to four digits but never cut, as 10000 shows.
    struct Case {
        const char *base;
        int no;
        const char *suffix, *ext, *want;
    } cases[] = {
        {"run.csv", 12, "", ".csv", "run_station_0012.csv"},
        {"run.csv", 12, "_graph", ".svg", "run_station_0012_graph.svg"},
        {"set", 3, "", ".csv", "set_station_0003.csv"},
        {"set", 3, "_graph", ".svg", "set_station_0003_graph.svg"},
        {"out.d/set", 3, "", ".csv", "out.d/set_station_0003.csv"},
        {"out.d\\set", 3, "", ".csv", "out.d\\set_station_0003.csv"},
        {"a.b.csv", 10000, "", ".csv", "a.b_station_10000.csv"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_TRUE(make_station_timeseries_path(c.base, c.no, c.suffix, c.ext, &out)) << c.base;
        EXPECT_EQ(out, c.want) << c.base;
    }
}

TEST(TimeSeriesPaths, GraphBesideASingleCsv) {
    // Whatever extension the name has is replaced, not only .csv, and a dot in a directory name is
    // left alone.
    struct Case {
        const char *csv, *want;
    } cases[] = {
        {"a.csv", "a_graph.svg"},
        {"out", "out_graph.svg"},
        {"a.b.csv", "a.b_graph.svg"},
        {"dir.x/out", "dir.x/out_graph.svg"},
        {"/tmp/run.txt", "/tmp/run_graph.svg"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_TRUE(time_series_graph_path_for_csv(c.csv, &out)) << c.csv;
        EXPECT_EQ(out, c.want) << c.csv;
    }
}

TEST(TimeSeriesPaths, NamesTooLongAreRefusedNotCut) {
    // The starting text shows that a refusal empties the result, so a caller cannot go on with an
    // old path.
    std::string out = "x";
    std::string base(250, 'a');   // + "_station_0001_graph.svg" is 273
    EXPECT_FALSE(make_station_timeseries_path(base, 1, "_graph", ".svg", &out));
    EXPECT_TRUE(out.empty());
    // The longest path accepted has 259 characters: 242 plus the 17 of "_station_0001.csv".
    EXPECT_TRUE(make_station_timeseries_path(std::string(242, 'a'), 1, "", ".csv", &out));
    EXPECT_EQ(out.size(), 259u);
    // 250 characters plus the 10 of "_graph.svg" make 260, one more than allowed.
    EXPECT_FALSE(time_series_graph_path_for_csv(std::string(250, 'b') + ".csv", &out));
}

// ---------------------------------------------------------------------------
// File texts
// ---------------------------------------------------------------------------

static TimeSeriesStationHeader header(const char *zone_name) {
    TimeSeriesStationHeader h;
    // The numbers all differ, so two fields swapped in a file's text would make a test fail.
    h.station_no = 7;
    h.zone_id = 12;
    h.zone_name = zone_name;
    h.grid_x = 3;
    h.grid_y = 4;
    h.sample_x = 5;
    h.sample_y = 6;
    return h;
}

TEST(TimeSeriesCsv, HeaderAndRows) {
    // The values are time, level, positive rise and peak rise. The levels are sums of powers of
    // two, so they print exactly. 7215 s gives 120.25 min and 2.004167 h.
    TimeSeriesSample s[] = {{15, 0.125f, 0.125f, 0.25f}, {30, -0.0625f, 0.0f, 0.25f}, {7215, 1.5f, 1.5f, 1.5f}};
    EXPECT_EQ(time_series_csv_text(header("Zone A"), s, 3),
              "# station_no,7\n"
              "# forecast_zone_id,12\n"
              "# forecast_zone_name,\"Zone A\"\n"
              "# grid_x,3\n"
              "# grid_y,4\n"
              "# sample_grid_x,5\n"
              "# sample_grid_y,6\n"
              "# note,level_m is signed sea-level change. positive_rise_m ignores drawdown.\n"
              "time_s,time_min,time_hr,level_m,level_cm,positive_rise_m,positive_rise_cm,peak_positive_rise_m,"
              "peak_positive_rise_cm\n"
              "15,0.250000,0.004167,0.12500000,12.50000,0.12500000,12.50000,0.25000000,25.00000\n"
              "30,0.500000,0.008333,-0.06250000,-6.25000,0.00000000,0.00000,0.25000000,25.00000\n"
              "7215,120.250000,2.004167,1.50000000,150.00000,1.50000000,150.00000,1.50000000,150.00000\n");
}

TEST(TimeSeriesCsv, CentimetresAreSinglePrecision) {
    // 0.1f * 100 in float is 10.0 exactly; in double it would print 10.00000015.
    TimeSeriesSample s[] = {{0, 0.1f, 0.1f, 0.1f}};
    std::vector<std::string> lines = lines_of(time_series_csv_text(header("z"), s, 1));
    EXPECT_EQ(lines.back(), "0,0.000000,0.000000,0.10000000,10.00000,0.10000000,10.00000,0.10000000,10.00000");
}

TEST(TimeSeriesFiles, ZoneNameQuotingAndEscaping) {
    TimeSeriesSample s[] = {{0, 0.0f, 0.0f, 0.0f}};
    // The same name needs different treatment in each file: the CSV doubles the quotes and leaves
    // & and < as they are, while the SVG turns all of them into entities.
    TimeSeriesStationHeader h = header("Bay \"North\" & <East>");
    std::string csv = time_series_csv_text(h, s, 1);
    EXPECT_TRUE(contains(csv, "# forecast_zone_name,\"Bay \"\"North\"\" & <East>\"\n")) << csv;
    std::string svg = time_series_svg_text(h, s, 1);
    EXPECT_TRUE(contains(svg, "<text x=\"92\" y=\"50\" class=\"small\">station_id 12: Bay &quot;North&quot; "
                              "&amp; &lt;East&gt; | grid 3,4 sample 5,6 | samples 1</text>\n"))
        << svg;
    // An empty name still gets its pair of quotes.
    EXPECT_TRUE(contains(time_series_csv_text(header(""), s, 1), "# forecast_zone_name,\"\"\n"));
}

TEST(TimeSeriesSvg, FixedPartsInOrder) {
    TimeSeriesSample s[] = {{0, 0.0f, 0.0f, 0.0f}, {600, -0.5f, 0.0f, 1.0f}};
    // The indexes below follow the order of drawing: six pairs of value line and label from 6 to
    // 17, seven pairs of time line and label from 18 to 31, then the zero line, the axes, the
    // curves and the legend.
    std::vector<std::string> l = lines_of(time_series_svg_text(header("z"), s, 2));
    ASSERT_GE(l.size(), 30u);
    EXPECT_EQ(l[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(l[1], "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"980\" height=\"560\" viewBox=\"0 0 980 560\">");
    EXPECT_EQ(l[2], "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>");
    EXPECT_EQ(l[3].rfind("<style>text{font-family:'Meiryo UI','Yu Gothic UI','Malgun Gothic',sans-serif;", 0), 0u);
    const std::string style_end = ".peak{fill:none;stroke:#444;stroke-width:1.7;stroke-dasharray:6 5}</style>";
    EXPECT_EQ(l[3].substr(l[3].size() - style_end.size()), style_end);
    EXPECT_EQ(l[4], "<text x=\"92\" y=\"30\" class=\"title\">Station #7 sea-level time series</text>");
    // vmax 1, vmin -0.5: pad 0.18, lo -0.68, hi 1.18, range 1.86.
    EXPECT_EQ(l[6], "<line x1=\"92\" y1=\"486\" x2=\"946\" y2=\"486\" class=\"grid\"/>");
    // Labels sit 4 px below their grid line: 490 for the line at 486 and 62 for the one at 58.
    EXPECT_EQ(l[7], "<text x=\"10\" y=\"490\" class=\"small\">-0.68 m</text>");
    EXPECT_EQ(l[17], "<text x=\"10\" y=\"62\" class=\"small\">1.18 m</text>");
    EXPECT_EQ(l[18], "<line x1=\"92\" y1=\"58\" x2=\"92\" y2=\"486\" class=\"grid\"/>");
    EXPECT_EQ(l[19], "<text x=\"92\" y=\"508\" text-anchor=\"middle\" class=\"small\">0.0</text>");
    // The time axis ends at the last sample, 600 s or 10.0 min, at the right edge of the plot.
    EXPECT_EQ(l[31], "<text x=\"946\" y=\"508\" text-anchor=\"middle\" class=\"small\">10.0</text>");
    // Zero at 486 - trunc(0.68 * 428 / 1.86) = 486 - 156.
    EXPECT_EQ(l[32], "<line x1=\"92\" y1=\"330\" x2=\"946\" y2=\"330\" class=\"zero\"/>");
    EXPECT_EQ(l[33], "<line x1=\"92\" y1=\"58\" x2=\"92\" y2=\"486\" class=\"axis\"/>");
    EXPECT_EQ(l[34], "<line x1=\"92\" y1=\"486\" x2=\"946\" y2=\"486\" class=\"axis\"/>");
    // The level -0.5 is 0.18 above the lower end: 0.18 * 428 / 1.86 is 41.4, cut to 41, so y is
    // 486 - 41 = 445.
    EXPECT_EQ(l[35], "<polyline class=\"level\" points=\"92,330 946,445 \"/>");
    // The peak of 1 is 1.68 above the lower end, which gives 386 after cutting and so y 100.
    EXPECT_EQ(l[36], "<polyline class=\"peak\" points=\"92,330 946,100 \"/>");
    EXPECT_EQ(l[37], "<text x=\"519\" y=\"536\" text-anchor=\"middle\">time after simulation start (min)</text>");
    EXPECT_EQ(l[38], "<text x=\"22\" y=\"272\" transform=\"rotate(-90 22,272)\">water level change (m)</text>");
    EXPECT_EQ(l[39], "<rect x=\"102\" y=\"72\" width=\"16\" height=\"3\" fill=\"#d7372f\"/><text x=\"124\" "
                     "y=\"76\" class=\"small\">live signed level</text>");
    EXPECT_EQ(l[40], "<line x1=\"282\" y1=\"73\" x2=\"298\" y2=\"73\" stroke=\"#444\" stroke-width=\"2\" "
                     "stroke-dasharray=\"6 5\"/><text x=\"306\" y=\"76\" class=\"small\">peak positive rise</text>");
    EXPECT_EQ(l[41], "</svg>");
    EXPECT_EQ(l.size(), 42u);
}

TEST(TimeSeriesSvg, SingleSampleSpansOneMinute) {
    // With one sample the first and last times are equal, which would leave an axis of no length.
    // It is widened to one minute, here from 30.0 to 31.0 min.
    TimeSeriesSample s[] = {{1800, 0.0f, 0.0f, 0.0f}};
    std::string svg = time_series_svg_text(header("z"), s, 1);
    EXPECT_TRUE(contains(svg, "<text x=\"92\" y=\"508\" text-anchor=\"middle\" class=\"small\">30.0</text>"));
    EXPECT_TRUE(contains(svg, "<text x=\"946\" y=\"508\" text-anchor=\"middle\" class=\"small\">31.0</text>"));
    // All levels 0: pad 0.05 around 0, so the point sits in the middle of the plot.
    EXPECT_TRUE(contains(svg, "<polyline class=\"level\" points=\"92,272 \"/>")) << svg;
}

TEST(TimeSeriesSvg, AllPositiveLevelsKeepZeroInView) {
    // The pad is 12 % of the range once zero is included: 0.12 * 2 = 0.24.
    TimeSeriesSample s[] = {{0, 1.0f, 1.0f, 1.0f}, {60, 2.0f, 2.0f, 2.0f}};
    std::string svg = time_series_svg_text(header("z"), s, 2);
    // vmin is lowered to 0: pad 0.24, lo -0.24, so the value axis starts below zero.
    EXPECT_TRUE(contains(svg, "class=\"small\">-0.24 m</text>")) << svg;
    EXPECT_TRUE(contains(svg, "class=\"zero\"/>")) << svg;
    // All negative: vmax raised to 0, the top label above zero.
    TimeSeriesSample n[] = {{0, -1.0f, 0.0f, 0.0f}, {60, -2.0f, 0.0f, 0.0f}};
    // The mirrored case: the range is -2 to 0, so the same pad of 0.24 now lies above zero.
    std::string neg = time_series_svg_text(header("z"), n, 2);
    EXPECT_TRUE(contains(neg, "class=\"small\">0.24 m</text>")) << neg;
    EXPECT_TRUE(contains(neg, "class=\"zero\"/>"));
}

// ---------------------------------------------------------------------------
// Writers and the export command
// ---------------------------------------------------------------------------

TEST(TimeSeriesWriters, RefuseEmptyRecordersAndFailedWrites) {
    TimeSeriesWorld w;
    TempDir dir;
    // A recorder without samples and a null recorder are both refused with 0, and the CSV is
    // refused before any file is created.
    TimeSeriesRecorder empty{0, nullptr, 0, 0, -1};
    EXPECT_EQ(write_time_series_csv_for_recorder((dir / "e.csv").string(), &g_grid, &empty), 0);
    EXPECT_EQ(write_time_series_svg_for_recorder((dir / "e.svg").string(), &g_grid, nullptr), 0);
    EXPECT_FALSE(fs::exists(dir / "e.csv"));

    time_series_add_station(0, true, 0);
    std::string error;
    // The writer does not create the missing parent directory. The system's reason comes back
    // through the optional last argument.
    EXPECT_EQ(write_time_series_csv_for_recorder((dir / "missing" / "a.csv").string(), &g_grid, &g_ts_recorders[0],
                                                 &error), 0);
    EXPECT_TRUE(contains(error, "No such file or directory")) << error;
}

TEST(TimeSeriesExport, NothingPickedAsksForABeep) {
    TimeSeriesWorld w;
    // The beep starts as None so that the warning must come from the call. The false result tells
    // the caller that there is nothing to save.
    std::string name = "x", title = "x";
    TimeSeriesBeep beep = TimeSeriesBeep::None;
    EXPECT_FALSE(time_series_save_begin(0, &name, &title, &beep));
    EXPECT_STREQ(g_status,
                 "No time-series station selected. Hover a station marker and press T first. Use Shift+T to add more.");
    EXPECT_EQ(beep, TimeSeriesBeep::Warning);
}

TEST(TimeSeriesExport, OneStationCsvAndGraph) {
    TimeSeriesWorld w;
    TempDir dir;
    time_series_add_station(1, true, 0);
    time_series_record_current(15);
    std::string name, title;
    // Starting from Error shows that success writes None itself instead of leaving the value
    // alone.
    TimeSeriesBeep beep = TimeSeriesBeep::Error;
    ASSERT_TRUE(time_series_save_begin(15, &name, &title, &beep));
    EXPECT_EQ(beep, TimeSeriesBeep::None);
    EXPECT_EQ(title, "Save selected station time series CSV + SVG graph");
    // The suggested name carries the station number, which is the index 1 plus one, padded to four
    // digits.
    EXPECT_EQ(name, "station_0002_timeseries.csv");
    fs::path csv = dir / "a.csv";
    EXPECT_EQ(time_series_save_to_path(csv.string()), TimeSeriesBeep::None);
    EXPECT_EQ(std::string(g_status), "Saved time series CSV and SVG graph: " + (dir / "a_graph.svg").string());
    std::string text = read_text(csv);
    EXPECT_TRUE(contains(text, "# station_no,2\n# forecast_zone_id,13\n")) << text;
    // The samples are the one taken on picking, at 0 s, and the one at 15 s. Starting the save at
    // 15 s adds no third.
    EXPECT_EQ(lines_of(text).size(), 11u);   // 9 header lines, 2 samples
    EXPECT_TRUE(contains(read_text(dir / "a_graph.svg"), "| samples 2</text>"));
}

TEST(TimeSeriesExport, OneStationFailures) {
    TimeSeriesWorld w;
    TempDir dir;
    time_series_add_station(0, true, 0);
    // When the CSV itself cannot be written the save ends as an error; failing only at the graph,
    // as below, gives no beep.
    EXPECT_EQ(time_series_save_to_path((dir / "missing" / "a.csv").string()), TimeSeriesBeep::Error);
    EXPECT_STREQ(g_status, "Failed to save selected station time series.");

    // The graph's name is taken by a directory: the CSV is saved, the graph is not.
    fs::create_directory(dir / "b_graph.svg");
    EXPECT_EQ(time_series_save_to_path((dir / "b.csv").string()), TimeSeriesBeep::None);
    EXPECT_STREQ(g_status, "Saved time series CSV, but SVG graph failed.");
    EXPECT_TRUE(fs::exists(dir / "b.csv"));
    std::vector<std::string> left;
    for (const fs::directory_entry &e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
    // The two entries are the saved CSV and the directory that blocked the graph; a leftover from
    // the failed write would be a third.
    EXPECT_EQ(left.size(), 2u) << "no temporary file stays behind";

    // A path too long for its graph's name: the CSV alone is written.
    std::string long_csv = (dir / (std::string(255 - dir.path().string().size() - 1 - 4, 'c') + ".csv")).string();
    // The CSV path is within the limit of 259, but its graph's is not: 255 - 4 + 10 = 261.
    ASSERT_EQ(long_csv.size(), 255u);
    EXPECT_EQ(time_series_save_to_path(long_csv), TimeSeriesBeep::None);
    EXPECT_STREQ(g_status, "Saved time series CSV, but SVG graph failed.");
}

TEST(TimeSeriesExport, SeveralStationsAsASet) {
    TimeSeriesWorld w;
    TempDir dir;
    time_series_add_station(0, true, 0);
    time_series_add_station(2, false, 0);
    // Picking a station records at once, so the counts are set back by hand to reach this state.
    // The sample memory stays allocated and can be filled again.
    for (size_t i = 0; i < g_ts_rec_count; i++) g_ts_recorders[i].sample_count = 0;   // nothing recorded yet
    std::string name, title;
    TimeSeriesBeep beep;
    // Starting the save at 30 s gives each empty recorder one sample, so the writers, which refuse
    // empty recorders, have something to write.
    ASSERT_TRUE(time_series_save_begin(30, &name, &title, &beep));
    EXPECT_EQ(title, "Save multi-station time series set");
    EXPECT_EQ(name, "selected_stations_timeseries.csv");
    EXPECT_EQ(time_series_save_to_path((dir / "set").string()), TimeSeriesBeep::None);
    EXPECT_EQ(std::string(g_status),
              "Saved 2 station time-series CSV+SVG pairs using base name: " + (dir / "set").string());
    // Indexes 0 and 2 become the numbers 0001 and 0003 in the names; the station between them was
    // not picked and takes no number.
    for (const char *f : {"set_station_0001.csv", "set_station_0001_graph.svg", "set_station_0003.csv",
                          "set_station_0003_graph.svg"})
        EXPECT_TRUE(fs::exists(dir / f)) << f;
    // The one sample recorded because nothing had been: at the time of the export.
    EXPECT_TRUE(contains(read_text(dir / "set_station_0003.csv"), "\n30,0.500000,"));

    // In a set each station is tried even after another has failed, so both are counted. The
    // result is a warning, where a single station would give an error.
    EXPECT_EQ(time_series_save_to_path((dir / "gone" / "set.csv").string()), TimeSeriesBeep::Warning);
    EXPECT_STREQ(g_status, "Saved 0 station time-series pair(s), failed 2.");
}

TEST(TimeSeriesExport, SetWithErrorsListsReasons) {
    TimeSeriesWorld w;
    TempDir dir;
    time_series_add_station(1, true, 0);
    // A directory with the graph's name makes that write fail while the CSV can still be written.
    fs::create_directory(dir / "run_station_0002_graph.svg");
    std::string errors;
    TimeSeriesExportResult r = time_series_export_set(&g_grid, &g_run.time_series, (dir / "run.csv").string(), &errors);
    // A station counts as saved only when both of its files are written. The CSV that succeeded
    // stays on disk even though its pair is counted as failed.
    EXPECT_EQ(r.saved, 0);
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(fs::exists(dir / "run_station_0002.csv"));
    EXPECT_TRUE(contains(errors, "run_station_0002_graph.svg")) << errors;
}

// The information panel's lines, colours and spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/sim.h"
#include "program/run.h"
#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render_fixture.h"
#include "source/fault.h"

namespace {
// One text drawn on the panel; its x is checked while collecting and not kept.
struct Line {
    int y;
    uint32_t rgb;
    std::string text;
};

// Draws the panel on a new canvas and keeps only its texts, in drawing order. Each must start 308
// px from the right edge, so at x 972 in a 1280 px window.
std::vector<Line> panel_lines(int w, int h) {
    FakeCanvas c(w, h, true);
    draw_info_panel(&c, w, h);
    std::vector<Line> out;
    for (const FakeDrawOp &op : c.ops) {
        if (op.op != "text_out") continue;
        EXPECT_EQ(op.a, w - 308);
        out.push_back({op.b, op.rgb, op.text});
    }
    return out;
}

// Formats up to three doubles; arguments the format does not use are ignored. The format may hold
// only floating-point conversions.
std::string fmt(const char *f, double a, double b = 0, double c = 0) {
    char buf[256];
    snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}
}  // namespace

TEST(InfoPanel, LinesInOrderWithTheirColoursAndGaps) {
    RenderWorld w(10, 5);
    w.max(3, 2) = 1.25f;
    // Column 9 is the last of ten. If this cell counted, the panel would report 7.00 m instead of
    // 1.25 m.
    w.max(9, 2) = 7.0f;   // on the open boundary: not an ocean cell
    w.east_open[w.idx(9, 2)] = 1;
    w.install();
    // The run line takes its values from this callback: 9000 s / 3600 gives the 2.50 h expected
    // below. Mode 0 selects the full list of lines instead of the transmit-only ones.
    g_scene_host.run_state = [] {
        SceneRunState s;
        s.running = 1;
        s.time_s = 9000;
        s.steps_per_frame = 12;
        s.transmit_mode = 0;
        return s;
    };
    g_wave_layer_mode = 2;
    g_wave_overlay_alpha = 0.35f;
    set_status("Saved.");

    const double m0 = current_seismic_moment_nm(&g_run);
    // The moment magnitude is (log10(M0) - 9.1) * 2 / 3, so 10^19.1 N m would give 6.67. A zero
    // moment is shown as 0, since its logarithm is minus infinity.
    const double mw = m0 > 0 ? (std::log10(m0) - 9.1) * 2.0 / 3.0 : 0.0;
    // The 15 degrees are the dip shown in the fault line; its sine, about 0.259, scales the depth
    // factor.
    const double peak = thrust_tsunami_depth_factor_at_km(g_source_depth_km) * std::sin(15.0 * M_PI / 180.0);
    char slip[128], area[160];
    snprintf(slip, sizeof slip, "Slip input %.2fm -> Mw %.2f, M0 %.2e", g_new_source_height_m, mw, m0);
    snprintf(area, sizeof area, "Fault area %.0f km2, shallow %.0fkm T80=0.15 SS50=0.05 peak %.2fm",
             current_source_moment_horizontal_area_km2(&g_run), g_source_depth_km, peak);
    char absorb[96];
    snprintf(absorb, sizeof absorb, "Coast absorb: %s, loss %.0f%%",
             coastal_reflection_absorption_enabled(&g_sim.settings) ? "on" : "off",
             coastal_reflection_absorption_energy_loss(&g_sim.settings) * 100.0f);
    // Lines that depend on fault or absorption settings are built from the same functions the
    // program offers, while the rest are literal and pin the settings this world starts with.
    const std::vector<std::string> expected = {
        "Velmora",
        "Running | 2.50 h | 12 step/frame",
        slip,
        area,
        "Fault: strike 0 auto, smooth 2.0, dip 15",
        "Rupture: 2.50 km/s, cursor 0.0s, unilateral",
        fmt("Source ramp: %.0fs smooth delay", source_ramp_seconds(&g_sim.settings)),
        "Map top 46.29N, calibrated center scale 4.63 km/cell",
        "Sub 45% | strike-slip 0% right-lateral",
        absorb,
        "Markers: source on, coast off/peak",
        "Time-series stations: 0",
        "Base map: land/sea only | sea-blue default",
        "Wave coeff: 1.00x | alpha 35%",
        "Wave layer: max wave + 1m-eq arrival",
        "Max ocean cell: 1.25 m",
        "Render: cached visual base + wave overlay",
        "Draw source: left click/drag on map",
        "Hover marker: exact station popup",
        "View: Ctrl+wheel zoom 1.00x, Ctrl+drag pan, markers scale",
        "Buttons anchored bottom-right as 3x3 block",
        "Saved.",
    };
    std::vector<Line> lines = panel_lines(1280, 760);
    // The counts must agree before the loop, which indexes both lists by the same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].text, expected[i]) << i;
    // 20 px apart, 6 px after the title and the render line, 8 before the status.
    EXPECT_EQ(lines[0].y, 16);
    EXPECT_EQ(lines[1].y, 42);
    EXPECT_EQ(lines[16].y, 42 + 15 * 20);
    EXPECT_EQ(lines[17].y, lines[16].y + 26);
    EXPECT_EQ(lines[21].y, lines[20].y + 28);
    EXPECT_EQ(lines[16].rgb, 0xebebebu);
    EXPECT_EQ(lines[17].rgb, 0xaae1ffu);
    EXPECT_EQ(lines[21].rgb, 0xffe6a0u);
    set_status("Ready. Use the panel buttons or open Settings.");
}

TEST(InfoPanel, TransmitOnlyLinesAndNoMaxLineInLiveMode) {
    RenderWorld w(10, 5);
    w.install();
    std::vector<Line> lines = panel_lines(1280, 760);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, "Paused | 0.00 h | 4 step/frame");
    EXPECT_EQ(lines[2].text, "Mode: QORVA transmit-only render");
    EXPECT_EQ(lines[3].text, "Transmit-only sim cap: 60 h");
    // rfind with position 0 can match only at the start, so it returns 0 exactly when the line
    // begins with the prefix.
    for (const Line &l : lines) EXPECT_NE(l.text.rfind("Max ocean cell", 0), 0u);
}

// Without the editors' host the panel's fault lines read as the start settings, the
// same lines the editors give right after a reset.
TEST(InfoPanel, WithoutTheEditorsTheFaultLinesShowTheStartSettings) {
    RenderWorld w(10, 5);
    w.install();
    fault_settings_reset(&g_fault_settings);
    // Returns the first line with the prefix, or a text naming the prefix, so that a failed
    // comparison tells which line was absent.
    auto line_starting = [](const std::vector<Line> &lines, const std::string &prefix) {
        for (const Line &l : lines)
            if (l.text.rfind(prefix, 0) == 0) return l.text;
        return std::string("(no line \"" + prefix + "\")");
    };
    // These lines must be collected before the callback is cleared, as they are the reference for
    // the comparison.
    const std::vector<Line> with_editors = panel_lines(1280, 760);
    g_scene_host.fault_view = nullptr;
    const std::vector<Line> without = panel_lines(1280, 760);
    // Without the callback the slip still reads 1.00 m, but the moment is 0 and the magnitude
    // therefore prints as 0.00.
    EXPECT_EQ(line_starting(without, "Slip input"), "Slip input 1.00m -> Mw 0.00, M0 0.00e+00");
    EXPECT_NE(line_starting(without, "Fault area").find(", shallow 20km "), std::string::npos);
    for (const char *prefix : {"Fault:", "Rupture:", "Sub "})
        EXPECT_EQ(line_starting(without, prefix), line_starting(with_editors, prefix));
    EXPECT_EQ(line_starting(without, "Fault:"), "Fault: strike 0 auto, smooth 2.0, dip 15");
    EXPECT_EQ(line_starting(without, "Sub "), "Sub 45% | strike-slip 0% right-lateral");
}

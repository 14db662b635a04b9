// The information panel drawn by the Qt backend on the offscreen platform, with the face
// the program chooses at start-up: every line at the default window size, with the
// start settings and with the widest values the settings allow, ends inside the panel.
// Its own program (not picked up by the *_test.cpp glob): it links the Qt backend.
#include "app/startup.h"
#include "platform/platform.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "program/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int CLIENT_W = 1280, CLIENT_H = 760;
constexpr uint32_t PANEL_BACKGROUND = 0x202026;

struct DrawnLine {
    int x, y;
    std::string text;
};

// Passes every call to the Qt canvas and keeps the text lines.
class RecordingCanvas : public PlatCanvas {
public:
    explicit RecordingCanvas(PlatCanvas *inner) : inner_(inner) {}
    std::vector<DrawnLine> lines;

    int width() const override { return inner_->width(); }
    int height() const override { return inner_->height(); }
    void fill_rect(int l, int t, int r, int b, uint32_t rgb) override { inner_->fill_rect(l, t, r, b, rgb); }
    void stretch_pixels(const uint32_t *p, int sw, int sh, int dx, int dy, int dw, int dh) override {
        inner_->stretch_pixels(p, sw, sh, dx, dy, dw, dh);
    }
    void set_pen(PlatPenStyle s, int w, uint32_t rgb) override { inner_->set_pen(s, w, rgb); }
    void set_brush(uint32_t rgb) override { inner_->set_brush(rgb); }
    void set_null_brush() override { inner_->set_null_brush(); }
    void move_to(int x, int y) override { inner_->move_to(x, y); }
    void line_to(int x, int y) override { inner_->line_to(x, y); }
    void rectangle(int l, int t, int r, int b) override { inner_->rectangle(l, t, r, b); }
    void ellipse(int l, int t, int r, int b) override { inner_->ellipse(l, t, r, b); }
    void polygon(const PlatPoint *p, int n) override { inner_->polygon(p, n); }
    void set_font(const std::string &f, int px, int w) override { inner_->set_font(f, px, w); }
    std::string font_face() const override { return inner_->font_face(); }
    void text_out(int x, int y, const std::string &t, uint32_t rgb) override {
        lines.push_back({x, y, t});
        inner_->text_out(x, y, t, rgb);
    }
    int text_width(const std::string &t) override { return inner_->text_width(t); }
    void copy_from(const PlatCanvas &src, int x, int y) override { inner_->copy_from(src, x, y); }
    uint32_t pixel(int x, int y) const override { return inner_->pixel(x, y); }

private:
    PlatCanvas *inner_;
};

class QtPanelEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static std::string arg0 = "qt_panel_test";
        static char *argv[] = {arg0.data(), nullptr};
        int argc = 1;
        ASSERT_TRUE(plat_init(argc, argv));
        g_text_font_face = select_text_font_face();
    }
};
const auto *g_env = ::testing::AddGlobalTestEnvironment(new QtPanelEnvironment);

SceneRunState g_run;
SceneFaultView g_fault;
SceneRunState run_state() { return g_run; }
void fault_view(SceneFaultView *out) { *out = g_fault; }

// Draws the panel and checks each line: its ink lies inside the panel, and nothing but
// the panel's background is left in the last pixels before the right edge.
void expect_every_line_inside_panel(const char *what) {
    g_scene_host.run_state = run_state;
    g_scene_host.fault_view = fault_view;
    std::unique_ptr<PlatCanvas> target = plat_create_offscreen_canvas(CLIENT_W, CLIENT_H);
    ASSERT_TRUE(target);
    RecordingCanvas canvas(target.get());
    draw_info_panel(&canvas, CLIENT_W, CLIENT_H);
    g_scene_host.run_state = nullptr;
    g_scene_host.fault_view = nullptr;

    ASSERT_GE(canvas.lines.size(), 20u) << what;
    const int panel_left = CLIENT_W - VIEW_PANEL_WIDTH;
    int widest = 0;
    for (const DrawnLine &line : canvas.lines) {
        widest = std::max(widest, canvas.text_width(line.text));
        int rightmost_ink = -1;
        for (int y = line.y; y < line.y + SCENE_TEXT_LINE_PX && y < CLIENT_H; ++y)
            for (int x = panel_left; x < CLIENT_W; ++x)
                if (target->pixel(x, y) != PANEL_BACKGROUND) rightmost_ink = std::max(rightmost_ink, x);
        EXPECT_GE(rightmost_ink, line.x) << what << ": nothing drawn of \"" << line.text << "\"";
        EXPECT_LT(rightmost_ink, CLIENT_W - 2) << what << ": \"" << line.text << "\" reaches the panel's edge ("
                                               << canvas.text_width(line.text) << " px in face "
                                               << g_text_font_face << ")";
    }
    // The case is only a test when some line is wider than the panel at its natural width.
    ::testing::Test::RecordProperty(std::string(what) + "_widest_natural_px", widest);
}

TEST(QtInfoPanel, EveryLineFitsAtTheDefaultWindowSize) {
    g_run = SceneRunState{};
    g_fault = SceneFaultView{};
    g_fault.moment_nm = 1.8e19;
    g_fault.area_km2 = 303.0f;
    g_fault.depth_km = 20.0f;
    g_fault.peak_estimate_m = 0.22f;
    expect_every_line_inside_panel("start settings");
}

TEST(QtInfoPanel, EveryLineFitsWithTheWidestValues) {
    g_run = SceneRunState{};
    g_run.running = 1;
    g_run.time_s = 60 * 3600;
    g_run.steps_per_frame = 200;
    g_fault = SceneFaultView{};
    g_fault.slip_m = 999.99f;
    g_fault.moment_nm = 9.99e23;
    g_fault.area_km2 = 999999.0f;
    g_fault.depth_km = 700.0f;
    g_fault.peak_estimate_m = 999.99f;
    g_fault.strike_deg = 359.0f;
    g_fault.strike_smoothing = 10.0f;
    g_fault.dip_deg = 90.0f;
    g_fault.rupture_velocity_km_s = 10.0f;
    g_fault.rupture_cursor_s = 9999.9f;
    g_fault.bilateral_rupture = 0;
    g_fault.subsidence_ratio = 1.0f;
    g_fault.strike_slip_mix = 1.0f;
    const double zoom = g_view_zoom;
    const int layer = g_wave_layer_mode;
    g_view_zoom = 64.0;
    g_wave_layer_mode = 2;
    expect_every_line_inside_panel("widest values");
    g_view_zoom = zoom;
    g_wave_layer_mode = layer;
}

}  // namespace

// The max-wave image: its pixels, the PNG on disk read back with libpng, and the export.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "render/colors.h"
#include "app/file_dialogs.h"
#include "render/max_wave_image.h"
#include "render_fixture.h"

namespace {
// Paints the max-wave image of tiny in-memory grids and compares single pixels, whole buffers and
// files with what the cells should give. four_kinds fills and installs a world whose top row holds
// land, a 1 m wave, a height too small to show and an open boundary. The image code reads the
// global grid, simulation and display settings, so a test installs its world before it asks for an
// image. Files get the process id in their names, which keeps parallel runs apart, and come back
// through decode_png. The dialog test takes its answers from a queue instead of a user.
std::filesystem::path temp_png(const char *name) {
    return std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(getpid()) + "_" + name);
}

// Gives tightly packed RGB rows, top row first. On a failed read the result is empty and *w and *h
// stay as they were, so a comparison with a real image simply fails.
std::vector<uint8_t> decode_png(const std::filesystem::path &path, uint32_t *w, uint32_t *h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The format has to be set after the header is read and before PNG_IMAGE_SIZE, which works out
    // the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    *w = image.width;
    *h = image.height;
    return rgb;
}

// There is no bounds check. In an image 4 pixels wide, pixel (0, 1) starts at byte (1 * 4 + 0) * 3
// = 12.
uint32_t rgb_at(const std::vector<uint8_t> &img, uint32_t nx, int px, int py) {
    size_t i = ((size_t)py * nx + px) * 3;
    return ((uint32_t)img[i] << 16) | ((uint32_t)img[i + 1] << 8) | img[i + 2];
}

// Row 1 (the north) is the first image row under the default flips.
RenderWorld &four_kinds(RenderWorld &w) {
    w.set_land(0, 1);
    // The 4 m maximum set on this cell shows that the boundary colour wins over the wave colour.
    w.east_open[w.idx(3, 1)] = 1;
    w.max(3, 1) = 4.0f;
    w.max(1, 1) = 1.0f;
    w.max(2, 1) = 0.001f;
    w.max(0, 0) = 2.0f;
    // Exactly one hour, so in mode 2 this cell lies on an hour line, contour level 3.
    w.arrival(0, 0) = 3600;
    w.install();
    return w;
}
}  // namespace

TEST(MaxWaveImage, PixelKindsInScreenOrientation) {
    RenderWorld w(4, 2);
    four_kinds(w);
    g_wave_overlay_alpha = 0.3f;   // the image ignores the overlay opacity
    std::vector<uint8_t> img = max_wave_image_rgb24();
    ASSERT_EQ(img.size(), 4u * 2 * 3);
    EXPECT_EQ(rgb_at(img, 4, 0, 0), 0x24242au);   // land
    EXPECT_EQ(rgb_at(img, 4, 1, 0), 0x14f050u);   // 1 m
    EXPECT_EQ(rgb_at(img, 4, 2, 0), 0x05142du);   // below 2 mm
    EXPECT_EQ(rgb_at(img, 4, 3, 0), 0x08101cu);   // open boundary
    EXPECT_EQ(rgb_at(img, 4, 0, 1), 0xe6ff28u);   // row 0 is the last image row

    g_wave_layer_mode = 2;   // the hour line lightens the colour as on screen
    img = max_wave_image_rgb24();
    EXPECT_EQ(rgb_at(img, 4, 0, 1), arrival_contour_blend(0xe6ff28, 3));
    // With y unflipped row 0 comes first, and with x flipped column 0 becomes column 3, so cell
    // (0, 0) moves to pixel (3, 0).
    g_display_flip_y = 0;
    g_display_flip_x = 1;
    img = max_wave_image_rgb24();
    EXPECT_EQ(rgb_at(img, 4, 3, 0), arrival_contour_blend(0xe6ff28, 3));
}

TEST(MaxWaveImage, FileDecodesToThePixelsBuiltInMemory) {
    // A row is 37 * 3 = 111 bytes, not a multiple of four, so row padding would show up as shifted
    // pixels.
    RenderWorld w(37, 23);
    for (int y = 0; y < 23; y++)
        for (int x = 0; x < 37; x++) {
            w.max(x, y) = 0.05f * (float)((x * 7 + y * 3) % 40);
            if ((x + y) % 11 == 0) w.set_land(x, y);
        }
    w.install();
    auto path = temp_png("decode.png");
    ASSERT_TRUE(write_max_wave_png(path.string()));
    uint32_t dw = 0, dh = 0;
    std::vector<uint8_t> decoded = decode_png(path, &dw, &dh);
    EXPECT_EQ(dw, 37u);
    EXPECT_EQ(dh, 23u);
    EXPECT_EQ(decoded, max_wave_image_rgb24());
    std::filesystem::remove(path);
}

TEST(MaxWaveImage, DefaultDisplayIgnoresAndKeepsTheCurrentSettings) {
    RenderWorld w(4, 2);
    four_kinds(w);
    // Taken while the display is still at its defaults; the settings changed below must not alter
    // the file.
    std::vector<uint8_t> expected = max_wave_image_rgb24();
    g_display_flip_x = 1;
    g_display_flip_y = 0;
    g_wave_layer_mode = 2;
    g_wave_display_coeff = 3.0f;
    auto path = temp_png("default.png");
    ASSERT_TRUE(write_max_wave_png_default_display(path.string()));
    uint32_t dw, dh;
    EXPECT_EQ(decode_png(path, &dw, &dh), expected);
    EXPECT_EQ(g_display_flip_x, 1);
    EXPECT_EQ(g_wave_layer_mode, 2);
    EXPECT_EQ(g_wave_display_coeff, 3.0f);
    std::filesystem::remove(path);
}

TEST(MaxWaveImage, SaveDialogReportsTheOutcome) {
    fake_reset();
    RenderWorld w(4, 2);
    four_kinds(w);
    PlatWindowSpec window_desc;
    window_desc.class_name = "RenderTestWindow";
    PlatWindow win = plat_create_window(window_desc, [](PlatWindow, const PlatMsg &) -> long { return 0; });
    ASSERT_NE(win, PLAT_NO_WINDOW);

    auto path = temp_png("dialog.png");
    fake_queue_dialog_answer(path);
    save_max_wave_png_dialog(win);
    ASSERT_EQ(g_fake.dialogs.size(), 1u);
    const PlatFileDialog &d = g_fake.dialogs[0].dialog;
    EXPECT_TRUE(g_fake.dialogs[0].save);
    EXPECT_EQ(d.title, "Save max wave PNG");
    EXPECT_EQ(d.initial_name, "max_wave_height.png");
    ASSERT_EQ(d.filters.size(), 2u);
    EXPECT_EQ(d.filters[0].label, "PNG image");
    EXPECT_EQ(d.filters[0].pattern, "*.png");
    EXPECT_EQ(d.filters[1].pattern, "*.*");
    EXPECT_TRUE(d.overwrite_prompt);
    EXPECT_EQ(std::string(g_status), "Saved max-wave PNG: " + path.string());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(fake_window(win)->invalidations, 1);

    g_wave_layer_mode = 2;
    fake_queue_dialog_answer(path);
    save_max_wave_png_dialog(win);
    EXPECT_EQ(std::string(g_status), "Saved max-wave + arrival-contour PNG: " + path.string());
    std::filesystem::remove(path);

    // The directory does not exist, so the file cannot be created and the failure message appears.
    fake_queue_dialog_answer(std::filesystem::path("/nonexistent_dir_for_render_test/x.png"));
    save_max_wave_png_dialog(win);
    EXPECT_EQ(std::string(g_status), "Failed to save max-wave PNG.");
    // The failed save repaints the window too, since the status text changed: two saves and one
    // failure make 3.
    EXPECT_EQ(fake_window(win)->invalidations, 3);

    set_status("unchanged");
    save_max_wave_png_dialog(win);   // cancelled: silent
    EXPECT_EQ(std::string(g_status), "unchanged");
    EXPECT_EQ(fake_window(win)->invalidations, 3);
    // The status text is global, so it is put back for tests that run later in the same process.
    set_status("Ready. Use the panel buttons or open Settings.");
    fake_reset();
}

// The PNG writer: exact bytes of the small cases, the stored-block split, and a decode
// with libpng back to the pixels that went in.
#include <unistd.h>
#include "render/png.h"

#include "tests/common/full_disk.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Tests the PNG writer from the inside out: checksums, one chunk, the zlib stream of stored
// blocks, then whole files. The small cases are compared byte by byte through read_all and be32,
// and a larger image goes through libpng, an independent reader. The last tests cover failure:
// paths that cannot be written, a disk that fills up, and files that png_file_complete must
// refuse. Temporary files carry the process id and are removed at the end of the test that made
// them.
std::vector<uint8_t> read_all(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// PNG lengths and CRCs and the zlib Adler-32 are stored high byte first, so the bytes 0, 0, 0, 13
// give 13.
uint32_t be32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

std::filesystem::path temp_png(const char *name) {
    return std::filesystem::temp_directory_path() / (std::string("tsunami_png_") + std::to_string(getpid()) + "_" + name + ".png");
}

}  // namespace

TEST(Png, ChecksumsOfKnownInputs) {
    // Adler-32 starts with its low sum at 1 and its high sum at 0, so no input gives 1; the null
    // pointer is fine at length 0.
    EXPECT_EQ(png_adler32(nullptr, 0), 1u);
    const uint8_t wiki[] = {'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'};
    // The nine letters add up to 919; with the starting 1 the low half is 920, or 0x398.
    EXPECT_EQ(png_adler32(wiki, sizeof wiki), 0x11E60398u);
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(png_crc32_update(0, digits, sizeof digits), 0xCBF43926u);
}

TEST(Png, IendChunkBytes) {
    std::filesystem::path path = temp_png("iend");
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(png_write_chunk(f, "IEND", nullptr, 0), 1);
    // Closing flushes the buffered bytes, so it has to come before the file is read back.
    std::fclose(f);
    std::vector<uint8_t> want = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(read_all(path), want);
    std::filesystem::remove(path);
}

TEST(Png, StoredBlockSplit) {
    struct Case {
        size_t n;
        std::vector<size_t> block_lengths;
    };
    // A stored block keeps its length in 16 bits, so 65535 bytes still fit in one block and one
    // more byte opens a second.
    const Case cases[] = {{4, {4}}, {65535, {65535}}, {65536, {65535, 1}}, {131071, {65535, 65535, 1}}};
    for (const Case &c : cases) {
        std::vector<uint8_t> data(c.n);
        for (size_t i = 0; i < c.n; i++) data[i] = (uint8_t)(i * 7 + 3);
        size_t size = png_zlib_stored_size(c.n);
        // Two header bytes, five for each block and four of Adler-32 surround the data: 65536
        // bytes in two blocks take 65536 + 10 + 6 = 65552.
        EXPECT_EQ(size, c.n + 5 * c.block_lengths.size() + 6) << c.n;
        std::vector<uint8_t> out(size);
        ASSERT_EQ(png_zlib_stored_write(out.data(), data.data(), c.n), size);
        EXPECT_EQ(out[0], 0x78);
        EXPECT_EQ(out[1], 0x01);
        size_t pos = 2, done = 0;
        for (size_t b = 0; b < c.block_lengths.size(); b++) {
            size_t len = c.block_lengths[b];
            // Only the last block carries the final bit; the type bits of a stored block are zero,
            // so the byte is 1 or 0.
            EXPECT_EQ(out[pos], b + 1 == c.block_lengths.size() ? 1 : 0) << c.n << " block " << b;
            EXPECT_EQ(out[pos + 1] | out[pos + 2] << 8, (int)len);
            // The length is followed by its complement, both low byte first: 4 is 04 00, then FB
            // FF.
            EXPECT_EQ(out[pos + 3] | out[pos + 4] << 8, (int)(~len & 0xFFFF));
            EXPECT_EQ(0, std::memcmp(&out[pos + 5], &data[done], len));
            pos += 5 + len;
            done += len;
        }
        // The checksum covers the data that went in, not the block headers around it.
        EXPECT_EQ(be32(&out[pos]), png_adler32(data.data(), c.n));
        EXPECT_EQ(pos + 4, size);
    }
}

TEST(Png, OnePixelFileBytes) {
    std::filesystem::path path = temp_png("one");
    const uint8_t rgb[3] = {0x12, 0x34, 0x56};
    ASSERT_TRUE(png_write_rgb24_file(path.c_str(), 1, 1, rgb));
    std::vector<uint8_t> f = read_all(path);
    // signature 8 + IHDR 25 + IDAT (12 + 15) + IEND 12
    ASSERT_EQ(f.size(), 8u + 25 + 27 + 12);
    const uint8_t sig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(0, std::memcmp(f.data(), sig, 8));
    // Length 13, the type, width 1, height 1, then 8 bits per channel, colour type 2 (RGB) and
    // zeros for compression, filter and interlace.
    const uint8_t ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&f[8], ihdr, sizeof ihdr));
    const uint8_t *idat = &f[33];
    // 2 bytes of zlib header, 5 of block header, 4 of filtered row and 4 of Adler-32.
    EXPECT_EQ(be32(idat), 15u);
    EXPECT_EQ(0, std::memcmp(idat + 4, "IDAT", 4));
    const uint8_t stream[] = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0x12, 0x34, 0x56};
    EXPECT_EQ(0, std::memcmp(idat + 8, stream, sizeof stream));
    // Each image row starts with a filter byte, 0 for none, and the Adler-32 counts it as data.
    const uint8_t filtered[4] = {0, 0x12, 0x34, 0x56};
    EXPECT_EQ(be32(idat + 8 + 11), png_adler32(filtered, 4));
    // A chunk's CRC covers its type and data but not its length field.
    uint32_t crc = png_crc32_update(0, idat + 4, 4 + 15);
    EXPECT_EQ(be32(idat + 8 + 15), crc);
    const uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(0, std::memcmp(&f[f.size() - 12], iend, 12));
    std::filesystem::remove(path);
}

TEST(Png, DecodesToSamePixels) {
    // 200 x 120 gives 72120 filtered bytes: two stored blocks.
    const uint32_t w = 200, h = 120;
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            uint8_t *p = &rgb[((size_t)y * w + x) * 3];
            // The three channels follow different patterns and none passes 255, so swapped
            // channels, rows or columns would show.
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)(y * 2);
            p[2] = (uint8_t)(x ^ y);
        }
    std::filesystem::path path = temp_png("decode");
    ASSERT_TRUE(png_write_rgb24_file(path.c_str(), w, h, rgb.data()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(decoded, rgb);
    std::filesystem::remove(path);
}

TEST(Png, UnwritablePathFails) {
    const uint8_t rgb[3] = {1, 2, 3};
    EXPECT_FALSE(png_write_rgb24_file("/nonexistent-dir/x.png", 1, 1, rgb));
    // On Linux this device exists but refuses data for lack of space, so a path that can be opened
    // is not enough for success.
    EXPECT_FALSE(png_write_rgb24_file("/dev/full", 1, 1, rgb));
}

TEST(Png, AFullDiskLeavesTheOlderFileAsItWas) {
    // A directory of its own lets the listing below reveal a leftover partial file.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("png_full_disk_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "max_wave.png";
    { std::ofstream(path) << "older image"; }
    std::vector<uint8_t> rgb(64 * 64 * 3, 7);
    {
        // The inner scope ends the full-disk condition before the old file is read back.
        FullDisk disk(4096);  // the image is about 12 KB
        EXPECT_FALSE(png_write_rgb24_file(path.c_str(), 64, 64, rgb.data()));
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text == "older image") << text.size() << " bytes";
    EXPECT_EQ(directory_names(dir), (std::set<std::string>{"max_wave.png"}));
    std::filesystem::remove_all(dir);
}

TEST(Png, CompletenessCheckTakesOnlyAWholeFile) {
    // A file cut anywhere (a drawing program stopped by a full disk), a flipped byte, a
    // trailing tail or no PNG at all is refused; the whole file passes.
    std::vector<uint8_t> rgb(7 * 5 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (uint8_t)(i * 37);
    const std::filesystem::path whole = temp_png("whole"), probe = temp_png("probe");
    ASSERT_TRUE(png_write_rgb24_file(whole.c_str(), 7, 5, rgb.data()));
    const std::vector<uint8_t> bytes = read_all(whole);
    std::string why;
    EXPECT_TRUE(png_file_complete(whole, &why)) << why;
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // check reads them.
    auto write = [&](const std::vector<uint8_t> &b) {
        std::ofstream(probe, std::ios::binary).write((const char *)b.data(), (std::streamsize)b.size());
    };
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        write(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (ptrdiff_t)cut));
        EXPECT_FALSE(png_file_complete(probe, &why)) << "cut at " << cut;
    }
    // These bytes lie in the IHDR height, in the block length inside IDAT and in the IEND type, so
    // in each case a chunk's CRC no longer matches.
    for (size_t at : {size_t(20), size_t(45), bytes.size() - 5}) {
        std::vector<uint8_t> damaged = bytes;
        damaged[at] ^= 0x20;
        write(damaged);
        EXPECT_FALSE(png_file_complete(probe, &why)) << "byte " << at;
        EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    }
    std::vector<uint8_t> tail = bytes;
    tail.push_back(0);
    write(tail);
    EXPECT_FALSE(png_file_complete(probe, &why));
    // 33 bytes are the signature and a whole IHDR. The cut falls between chunks and no CRC is
    // wrong, so the missing rest must be noticed by itself.
    write(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 33));
    EXPECT_FALSE(png_file_complete(probe, &why));
    EXPECT_NE(why.find("cut short (33 bytes)"), std::string::npos) << why;
    std::filesystem::remove(whole);
    std::filesystem::remove(probe);
}

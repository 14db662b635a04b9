/*
 * The input-file rule: regular files within their kind's cap get through; pipes,
 * devices, directories and oversized files are refused at once with the file's name;
 * lines come in bounded pieces in linear time.
 */
#include "core/input_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory named after the process id, so test processes running at the
// same time don't share files. TearDown removes it with everything in it.
struct InputFileTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("input_file_test_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string &name, const std::string &text) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned. Binary mode keeps line ends as given.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
};

TEST_F(InputFileTest, SpecialFilesAreRefusedAtOnceWithTheirName) {
    const fs::path fifo = dir / "fifo";
    // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path device_link = dir / "zero_link";
    fs::create_symlink("/dev/zero", device_link);
    const fs::path sparse = dir / "sparse";
    { std::ofstream(sparse).put('x'); }
    // The size is 1024 MB against a cap of 256 MB, yet the file takes up hardly any disk space.
    fs::resize_file(sparse, 1024ull * 1024 * 1024);   // a gigabyte of holes
    // The reason stands alone here; the full error puts the path as given in front. The link is
    // therefore judged by its target but reported under its own name.
    const struct {
        fs::path path;
        const char *reason;
    } cases[] = {
        {fifo, "Is a pipe (FIFO), not a regular file"},
        {"/dev/zero", "Is a device, not a regular file"},
        {device_link, "Is a device, not a regular file"},
        {dir, "Is a directory"},
        {sparse, "Larger than 256 MB, too large for a source list"},
        {dir / "missing", "No such file or directory"},
    };
    for (const auto &c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // The old content shows that a refused read also empties the output.
        std::string bytes = "old", error, reason;
        EXPECT_FALSE(input_file_read(c.path, INPUT_SOURCES, &bytes, &error)) << c.path;
        EXPECT_EQ(error, c.path.string() + ": " + c.reason);
        EXPECT_TRUE(bytes.empty());
        FILE *f = input_file_open(c.path, INPUT_SOURCES, &error, &reason);
        EXPECT_EQ(f, nullptr) << c.path;
        if (f) fclose(f);
        EXPECT_EQ(reason, c.reason);
        // The limit covers both calls, so neither may read through the endless device or the large
        // file first.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
    }
    EXPECT_FALSE(input_file_absent(device_link));
    EXPECT_FALSE(input_file_absent(fifo));
    EXPECT_TRUE(input_file_absent(dir / "missing"));
    // The target doesn't exist, so a check that followed the link would wrongly call this name
    // absent.
    fs::create_symlink(dir / "missing", dir / "dangling");
    EXPECT_FALSE(input_file_absent(dir / "dangling"));   // something is there, and it is wrong
}

TEST_F(InputFileTest, RegularFilesWithinTheCapAreReadWhole) {
    std::string text(100000, 'a');
    text += "\nend";
    std::string bytes, error;
    ASSERT_TRUE(input_file_read(write("a.csv", text), INPUT_SOURCES, &bytes, &error)) << error;
    EXPECT_EQ(bytes, text);
    // The buffer still holds the 100004 bytes of the previous read, so an empty result proves that
    // content is replaced, not appended to.
    ASSERT_TRUE(input_file_read(write("empty.csv", ""), INPUT_SOURCES, &bytes, &error));
    EXPECT_EQ(bytes, "");
    // One byte over the cap is refused; the cap itself is not.
    const InputKind tiny{"a tiny file", 4};
    EXPECT_TRUE(input_file_read(write("four", "1234"), tiny, &bytes, &error));
    EXPECT_FALSE(input_file_read(write("five", "12345"), tiny, &bytes, &error));
    FILE *f = input_file_open(dir / "four", tiny, &error);
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    // Eight bytes are asked for and four arrive: the stream is handed over at its start, with
    // nothing used up by the size check.
    EXPECT_EQ(fread(buf, 1, sizeof buf, f), 4u);
    fclose(f);
}

TEST_F(InputFileTest, LinesComeInPiecesAsAFixedLineBufferReadsThem) {
    struct Piece {
        std::string text;
        bool cut;
    };
    const struct {
        std::string text;
        // The line feed counts towards this limit. A piece that fills it without reaching a line
        // feed is cut, even at the end of the text.
        size_t max;
        std::vector<Piece> pieces;
    } cases[] = {
        {"", 4, {}},
        {"a\nb", 4, {{"a", false}, {"b", false}}},
        {"a\n\nb\n", 4, {{"a", false}, {"", false}, {"b", false}}},
        {"abc\n", 4, {{"abc", false}}},                                // three bytes and the line feed fit
        {"abcd\n", 4, {{"abcd", true}, {"", false}}},                  // the line feed comes as its own piece
        {"abcdefghij\nk", 4, {{"abcd", true}, {"efgh", true}, {"ij", false}, {"k", false}}},
        {"abcd", 4, {{"abcd", true}}},
        {"a\r\n", 4, {{"a\r", false}}},                                // carriage returns are the reader's
    };
    for (const auto &c : cases) {
        InputLines lines(c.text, c.max);
        std::vector<Piece> got;
        std::string_view piece;
        bool cut = false;
        while (lines.next(&piece, &cut)) got.push_back({std::string(piece), cut});
        // A wrong count must stop the test here, because the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(got.size(), c.pieces.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.pieces[i].text) << c.text << " piece " << i;
            EXPECT_EQ(got[i].cut, c.pieces[i].cut) << c.text << " piece " << i;
        }
    }
    // Skipping the rest of a cut line lands on the next line.
    InputLines lines("abcdefgh\nnext\n", 4);
    std::string_view piece;
    bool cut = false;
    ASSERT_TRUE(lines.next(&piece, &cut));
    EXPECT_TRUE(cut);
    // The first piece was "abcd"; this drops "efgh" and its line feed, which would otherwise come
    // next.
    lines.skip_rest_of_line();
    ASSERT_TRUE(lines.next(&piece, &cut));
    // Only the text is checked: "next" fills all four bytes, so this piece is cut too, like
    // "abcd\n" in the table.
    EXPECT_EQ(piece, "next");
}

}  // namespace

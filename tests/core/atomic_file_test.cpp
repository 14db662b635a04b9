/*
 * Whole-or-nothing writes: a completed write replaces the target, a failed or abandoned
 * one leaves the older file and no temporary file behind.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The directory name carries the pid, so test processes running side by side do not share it. It
// is made before each test and removed after it, so entries() counts only what that test left.
struct AtomicFileTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("atomic_file_test_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::string read(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t entries() { return (size_t)std::distance(fs::directory_iterator(dir), fs::directory_iterator()); }
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetAndAbandonKeepsIt) {
    fs::path target = dir / "a.csv";
    ASSERT_TRUE(write_file_atomically(target, "old\n", 4));
    EXPECT_EQ(read(target), "old\n");

    AtomicFile out;
    ASSERT_TRUE(atomic_file_open(&out, target));
    fputs("half", out.file);
    // By now "half" has been handed to the temporary file, so the checks below show that the
    // target kept its old text and that the single entry left is the target.
    atomic_file_abandon(&out);
    EXPECT_EQ(read(target), "old\n");
    EXPECT_EQ(entries(), 1u);

    ASSERT_TRUE(atomic_file_open(&out, target));
    fputs("new\n", out.file);
    EXPECT_EQ(read(target), "old\n") << "the target changes only at the commit";
    ASSERT_TRUE(atomic_file_commit(&out));
    EXPECT_EQ(read(target), "new\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, FailuresNameTheTargetAndTheReason) {
    std::string error;
    EXPECT_FALSE(write_file_atomically(dir / "missing" / "a.csv", "x", 1, &error));
    EXPECT_NE(error.find("cannot write " + (dir / "missing" / "a.csv").string() + ": "), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    // A directory of the target's name cannot be replaced by a file.
    fs::create_directories(dir / "taken");
    // The parent directory exists here, so this failure comes from the name being taken, and the
    // one entry counted below is that directory itself.
    EXPECT_FALSE(write_file_atomically(dir / "taken", "x", 1, &error));
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";
}

}  // namespace

TEST_F(AtomicFileTest, StaleTemporaryFilesOfGoneProcessesAreRemoved) {
    // A process that has ended: its pid names no running process now.
    pid_t gone = fork();
    // _exit skips the exit handlers and stdio buffers the child inherited from the test runner,
    // which would otherwise run or be flushed twice.
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is reaped, an ended child stays a zombie whose pid still exists, so the wait must
    // come before the clean-up.
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string((long)gone), alive = std::to_string((long)getpid());
    const std::vector<std::string> stale = {"fields.nc.tmp-" + dead + "-0", "map.png.tmp-" + dead + "-7.png"};
    // Each name misses one condition: a pid that is still running, a pid that is no number, no
    // temporary suffix at all, and a suffix without the final counter.
    const std::vector<std::string> kept = {"fields.nc.tmp-" + alive + "-0", "notes.tmp-x-1", "fields.nc",
                                           "a.tmp-" + dead};
    for (const auto &name : stale) std::ofstream(dir / name) << "x";
    // A temporary directory with something inside, so removing it has to be recursive.
    fs::create_directories(dir / ("map.png.tmp-" + dead + "-8.gmt") / "session");
    for (const auto &name : kept) std::ofstream(dir / name) << "x";
    // Two files and one directory; the directory counts once, whatever it holds.
    EXPECT_EQ(atomic_file_remove_stale(dir), 3);
    for (const auto &name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_FALSE(fs::exists(dir / ("map.png.tmp-" + dead + "-8.gmt")));
    for (const auto &name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

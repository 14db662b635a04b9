// tsunami_batch end to end with the peer outbox: a nine-hour run off Tohoku on the
// shipped grid, every outbox line parsed as JSON, keys in their contract order.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs the batch program as a separate process, reads the JSON lines file it leaves in a temporary
// directory and checks the packets in two groups, arrivals and warning checks. Key order is part
// of what is tested, so the lines are parsed as ordered_json, which keeps the order of the text,
// where plain nlohmann::json would sort the keys. The helper returns an object's keys in that
// order for comparison.
std::vector<std::string> keys_of(const nlohmann::ordered_json &object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(BatchOutbox, NineHoursOffTohokuFeedThePeer) {
    const std::string src = TSUNAMI_SOURCE_DIR;
    if (!std::filesystem::exists(src + "/data/tsunami_data.bin")) GTEST_SKIP() << "no default grid";
    // The process id keeps test processes running at the same time out of each other's output.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("tsunami_batch_outbox_" + std::to_string(getpid()));
    // A directory left by an earlier process with the same id could hand old packets to the
    // checks.
    std::filesystem::remove_all(out);
    const std::string command = std::string(TSUNAMI_BATCH_EXE) + " " + src + "/data/tsunami_data.bin --sources " +
                                src + "/data/examples/tohoku_megathrust.csv --hours 9 --quiet --wave-speed specified --out " +
                                out.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream in(out / "qorva_ws_outbox.jsonl");
    std::vector<nlohmann::ordered_json> arrivals, checks;
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::ordered_json::parse(line);  // throws on a broken line
        (j["kind"] == "warning_check" ? checks : arrivals).push_back(j);
    }
    // Both groups are in memory by now, so the directory can go before a failing ASSERT could
    // leave the test early.
    std::filesystem::remove_all(out);

    ASSERT_FALSE(arrivals.empty());
    const std::vector<std::string> header = {
        "schema", "type", "kind", "bulletin_class", "event_driven", "is_3hour_check", "sim_s",
        "computed_model_s", "real_elapsed_s", "real_sync_time_s", "realtime_speed_factor",
        "realtime_speed_rule", "calc_start_delay_s", "effective_time_s", "effective_time", "issue_time",
        "origin_time", "timer_rule", "height_rule", "packet_meaningful_update_rule", "observation_count",
        "contains_height_updates", "packet_meaningful_update", "observations"};
    std::set<std::string> obs_ids;
    for (const auto &a : arrivals) {
        EXPECT_EQ(keys_of(a), header);
        EXPECT_EQ(a["observations"].size(), a["observation_count"].get<size_t>());
        // The model clock releases every packet as soon as the model reaches it.
        EXPECT_EQ(a["sim_s"], a["computed_model_s"]);
        for (const auto &r : a["observations"]) {
            EXPECT_EQ(keys_of(r).size(), 69u);
            EXPECT_EQ(keys_of(r)[3], "queue_obs_index");
            // Report times fall on 5-minute steps: 600 passes, 650 leaves 50 and fails.
            EXPECT_EQ(r["report_bucket_s"].get<int>() % 300, 0);
            // Collected over all arrivals, since a gauge may report in any of them.
            obs_ids.insert(r["obs_id"].get<std::string>());
        }
    }
    EXPECT_TRUE(obs_ids.count("MIYAKO")) << "the gauges nearest the source report";
    EXPECT_TRUE(obs_ids.count("AYUKAWA"));

    // An empty group would let the loop below pass without checking anything.
    ASSERT_FALSE(checks.empty());
    for (const auto &c : checks) {
        int h = c["completed_h"];
        EXPECT_TRUE(h == 6 || h == 9) << h;
        EXPECT_GT(c["changed_zone_count"].get<int>(), 0);
        EXPECT_EQ(keys_of(c).front(), "schema");
        EXPECT_EQ(keys_of(c).back(), "zones");
        // A check lists all 92 zones, however few of them changed.
        EXPECT_EQ(c["zones"].size(), 92u);
    }
}

}  // namespace

/*
 * Checks the launcher's statistics from the text of their file up to the command that answers
 * them. The first tests turn Stats into text and back without touching the disk, and pin down what
 * the reader accepts. The save tests then run sessions of different kinds over a temporary folder,
 * where a later session loads what an earlier one saved and a recording sink counts the
 * announcements. The last test calls the command's handler before and after the file exists.
 */
#include "process/stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "main/args.hpp"
#include "main/bridge.hpp"
#include "process/recording_sink.hpp"
#include "process/session_stats.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

// Sets every field, so one that the writer or the reader drops shows up in the comparisons.
Stats full_stats() {
  Stats s;
  s.known = 1200;
  // A zero must be written as 0 and stay distinct from an unset field, which is written as null.
  s.madeBefore = 0;
  s.bad = 3;
  s.ready = 1200;
  s.lastCheckSecs = 2.0;
  s.lastFullPrecompileSecs = 95.5;
  s.lastFullPrecompileAt = 1767225600;
  s.lastFullPrecompileMade = 1200;
  s.lastStartAt = 1767225000;
  // The largest 64-bit unsigned value: going through a signed integer or a double would change it.
  s.lastStopAt = 18446744073709551615ull;
  // The folder holds backslashes and quotes, both of which need escaping in JSON.
  s.preparedFor = PreparedFor{std::string(64, 'a'), "NVIDIA GeForce RTX 4070", "572.16",
                              R"(C:\Cache "x")"};
  return s;
}

TEST(StatsFile, PrettyLayoutWithoutFinalNewline) {
  // The whole text is compared, so key order, two-space indent, the point in 2.0 and the missing
  // newline at the end are all fixed.
  EXPECT_EQ(stats_file_text(full_stats()),
            "{\n"
            "  \"known\": 1200,\n"
            "  \"madeBefore\": 0,\n"
            "  \"bad\": 3,\n"
            "  \"ready\": 1200,\n"
            "  \"lastCheckSecs\": 2.0,\n"
            "  \"lastFullPrecompileSecs\": 95.5,\n"
            "  \"lastFullPrecompileAt\": 1767225600,\n"
            "  \"lastFullPrecompileMade\": 1200,\n"
            "  \"lastStartAt\": 1767225000,\n"
            "  \"lastStopAt\": 18446744073709551615,\n"
            "  \"preparedFor\": {\n"
            "    \"exeSha256\": \"" + std::string(64, 'a') + "\",\n"
            "    \"gpu\": \"NVIDIA GeForce RTX 4070\",\n"
            "    \"driver\": \"572.16\",\n"
            "    \"cacheDir\": \"C:\\\\Cache \\\"x\\\"\"\n"
            "  }\n"
            "}");

  // 0.1 must come out in its short form, not as 0.10000000000000001. Infinity has no JSON number,
  // so it is written as null and would read back as unset.
  Stats odd;
  odd.lastCheckSecs = 0.1;
  odd.lastFullPrecompileSecs = std::numeric_limits<double>::infinity();
  const std::string text = stats_file_text(odd);
  EXPECT_NE(text.find("\"lastCheckSecs\": 0.1,"), std::string::npos);
  EXPECT_NE(text.find("\"lastFullPrecompileSecs\": null,"), std::string::npos);
  EXPECT_NE(text.find("\"preparedFor\": null\n}"), std::string::npos);
}

TEST(StatsFile, ReadsBackWhatItWrites) {
  EXPECT_TRUE(stats_equal(parse_stats(stats_file_text(full_stats())), full_stats()));
  EXPECT_TRUE(stats_equal(parse_stats(stats_file_text(Stats{})), Stats{}));
}

TEST(StatsFile, ReaderRules) {
  auto known = [](std::string_view text) { return parse_stats(text).known; };
  // Accepted forms.
  EXPECT_EQ(known("\xEF\xBB\xBF{\"known\": 5}"), 5u);
  // The known inside the unknown key's value is skipped, so 5 is read and not 9; white space after
  // the object is allowed.
  EXPECT_EQ(known(R"({"other": [1, {"known": 9}], "known": 5} )" "\r\n\t"), 5u);
  // An unknown key may repeat, while a repeated field such as ready spoils the file, as the list
  // below shows.
  EXPECT_EQ(known(R"({"other": 1, "other": 2, "known": 5})"), 5u);
  // An array is read by position in the order of the fields: 5 is known, 6 is madeBefore, and the
  // rest stay unset.
  EXPECT_EQ(known("[5, 6]"), 5u);
  EXPECT_EQ(parse_stats("[5, 6]").madeBefore, 6u);
  EXPECT_EQ(parse_stats(R"({"lastCheckSecs": 2})").lastCheckSecs, 2.0);
  EXPECT_EQ(parse_stats(R"({"preparedFor": {"exeSha256": "e", "gpu": "g", "driver": "d",
                           "cacheDir": "", "extra": 1}})").preparedFor,
            (PreparedFor{"e", "g", "d", ""}));

  // Each of these makes the whole file unreadable, so nothing of it survives.
  for (std::string_view bad : {
           R"({"ready": 7, "known": -1})",
           R"({"ready": 7, "known": 1.5})",
           R"({"ready": 7, "known": 18446744073709551616})",
           R"({"ready": 7, "known": "7"})",
           R"({"ready": 7, "ready": 8})",
           R"({"ready": 7, "preparedFor": {"exeSha256": "e", "gpu": "g", "cacheDir": ""}})",
           R"({"ready": 7, "preparedFor": {"exeSha256": "e", "gpu": 1, "driver": "d", "cacheDir": ""}})",
           R"({"ready": 7, "lastCheckSecs": "2"})",
           R"({"ready": 7} x)",
           R"([7, 1, 2, 3, null, null, null, null, null, null, null, 12])",
           "7",
           "",
       }) {
    // Most of these texts also hold a good ready of 7, so a reader that kept what it had read
    // before the error would fail here. 18446744073709551616 is one more than 64 bits can hold,
    // and the array has twelve values for eleven fields.
    EXPECT_TRUE(stats_equal(parse_stats(bad), Stats{})) << bad;
  }
}

TEST(StatsFile, IntegralSecondsAreWrittenBackWithADecimalPoint) {
  // The value is held as a double, so the integer 2 from the file does not keep its form.
  EXPECT_NE(stats_file_text(parse_stats(R"({"lastCheckSecs": 2})")).find("\"lastCheckSecs\": 2.0,"),
            std::string::npos);
}

TEST(StatsEqual, SecondsCompareNumericallyAndNaNEqualsNothing) {
  Stats a, b;
  a.lastCheckSecs = 2;
  b.lastCheckSecs = 2.0;
  EXPECT_TRUE(stats_equal(a, b));
  a.lastCheckSecs = std::nan("");
  // NaN differs from itself, so even an object compared with itself is unequal.
  EXPECT_FALSE(stats_equal(a, a));
  b = Stats{};
  b.preparedFor = PreparedFor{"e", "g", "d", "c"};
  Stats c = b;
  // The folder is compared as exact text: "c" and "C" differ.
  c.preparedFor->cacheDir = "C";
  EXPECT_FALSE(stats_equal(b, c));
}

TEST(StatsSave, WritesAtomicallyAndAnnouncesEvenWhenTheWriteFails) {
  test::TempDir dir;
  auto [app, sink] = test::recording_app();
  SessionStats session = init_session_stats(Kind::shaders, dir.path());
  session.stats->ready = 10;
  save_stats(session, app);
  // Kept as bytes, to show below that the failed save did not touch the file.
  const std::string first = test::read_text(dir / "launcher-stats.json");
  EXPECT_TRUE(stats_equal(load_stats(dir.path()), *session.stats));

  // A rename that fails leaves the complete old file and no temporary file behind.
  session.replace_ops.rename = [](const std::filesystem::path&, const std::filesystem::path&) {
    return platform::FileError{28, "No space left on device"};
  };
  session.stats->ready = 11;
  save_stats(session, app);
  EXPECT_EQ(test::read_text(dir / "launcher-stats.json"), first);
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    // The name and the count together rule out a leftover temporary file.
    ++entries;
    EXPECT_EQ(e.path().filename(), "launcher-stats.json");
  }
  EXPECT_EQ(entries, 1u);

  auto events = sink->payloads(kLauncherStatsEvent);
  ASSERT_EQ(events.size(), 2u);
  // The window is told 11 although the file still says 10: the announcement follows the values in
  // memory, not the outcome of the write.
  EXPECT_EQ(events[1]["ready"], 11);
  EXPECT_EQ(events[1].dump().find(' '), std::string::npos);
}

TEST(StatsSave, OnlyPlayStampsItsTimesAndProfileKeepsNothing) {
  test::TempDir dir;
  auto [app, sink] = test::recording_app();
  // The first function gives the wall time used for the stamps; the second is a steady clock that
  // stands still.
  Clock clock{[] { return std::uint64_t{1700000000}; }, [] { return std::chrono::steady_clock::time_point{}; }};

  SessionStats play = init_session_stats(Kind::play, dir.path());
  stamp_session_time(play, app, true, clock);
  EXPECT_EQ(load_stats(dir.path()).lastStartAt, 1700000000u);

  // The next operation starts from what the first saved.
  SessionStats shaders = init_session_stats(Kind::shaders, dir.path());
  EXPECT_EQ(shaders.stats->lastStartAt, 1700000000u);
  // For this kind the stamp does nothing, neither writing nor announcing, as the count at the end
  // confirms.
  stamp_session_time(shaders, app, false, clock);
  EXPECT_FALSE(load_stats(dir.path()).lastStopAt);

  // A separate folder, since the first one already holds the file saved by the play session.
  test::TempDir other;
  SessionStats profile = init_session_stats(Kind::profile, other.path());
  // A profile session carries no statistics at all, so the stamp and the save below have nothing
  // to work on.
  EXPECT_FALSE(profile.stats);
  stamp_session_time(profile, app, true, clock);
  save_stats(profile, app);
  EXPECT_FALSE(std::filesystem::exists(other / "launcher-stats.json"));
  // The single event is the one from the play session's start stamp.
  EXPECT_EQ(sink->payloads(kLauncherStatsEvent).size(), 1u);
}

TEST(LauncherStatsCommand, AnswersTheFileOrAllNulls) {
  test::TempDir dir;
  Launcher state = Launcher::create(dir.path());
  App app;
  const CommandSpec* spec = find_command("launcher_stats");
  ASSERT_NE(spec, nullptr);
  Json args = Json::object();
  Invocation call{"launcher_stats", args, state, app};

  auto reply = spec->handler(call);
  ASSERT_TRUE(reply) << reply.error();
  // A missing file is no error: the answer has every key, each with null.
  EXPECT_EQ(reply->dump(),
            R"({"known":null,"madeBefore":null,"bad":null,"ready":null,"lastCheckSecs":null,)"
            R"("lastFullPrecompileSecs":null,"lastFullPrecompileAt":null,)"
            R"("lastFullPrecompileMade":null,"lastStartAt":null,"lastStopAt":null,"preparedFor":null})");

  dir.write("launcher-stats.json", stats_file_text(full_stats()));
  // The same handler is called again, so the answer must come from the file as it is now, not from
  // the first reading.
  reply = spec->handler(call);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, stats_json(full_stats()));
  EXPECT_EQ((*reply)["preparedFor"]["driver"], "572.16");
}

}  // namespace
}  // namespace velmo

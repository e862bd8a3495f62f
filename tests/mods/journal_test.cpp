// Mod jobs stopped at any moment: a child process runs the real job and is killed at a seeded
// handful of moments spread over it; after each, the next start's repair leaves the mods folder
// and its record in agreement, the player's own file untouched, and the next install and
// removal go through. bench_kill_rounds runs the same with every moment.
#include <gtest/gtest.h>

#include <fstream>

#include "mods/mods_kill_rounds.hpp"
#include "support/temp_dir.hpp"

namespace velmo::mods {
namespace {

using namespace test_support;

int operations_of(ModsJob job) {
  test::TempDir dir;
  ModsKillRound round(dir.path(), job);
  test::KillPoint counting;
  round.run(counting);
  EXPECT_EQ(round.disagreement(), "") << "the job itself, not stopped";
  return counting.seen;
}

TEST(ModJobKilled, TheNextStartFinishesOrTakesBackWhateverTheMoment) {
  for (ModsJob job : {ModsJob::install, ModsJob::update, ModsJob::removal}) {
    int total = operations_of(job);
    ASSERT_GT(total, 2);
    for (int moment : test::spread_moments(total, 5, 26)) {
      test::TempDir dir;
      ModsKillRound round(dir.path(), job);
      ASSERT_TRUE(test::run_killed_at(moment, [&](test::KillPoint& p) { round.run(p); })) << moment;
      EXPECT_EQ(round.restart_and_check(), "") << "job " << static_cast<int>(job) << ", killed at operation " << moment
                                               << " of " << total;
    }
  }
}

// The journal left by an update stopped after its first new file moved in: the repair moves
// the staged rest into place and records the new version; staged files missing, it takes the
// update back to the old version, recording the replaced file as it now is.
TEST(ModJobKilled, AnUpdateIsFinishedWhenWholeAndTakenBackOtherwise) {
  for (bool staged_whole : {true, false}) {
    test::TempDir dir;
    ModsKillRound round(dir.path(), ModsJob::update);
    fs::path mods = dir / "mods";
    // Killed just before the record is written: every file is in place or staged.
    int total = operations_of(ModsJob::update);
    ASSERT_TRUE(test::run_killed_at(total - 2, [&](test::KillPoint& p) { round.run(p); }));
    ASSERT_TRUE(fs::exists(mods / kJournalName));
    if (!staged_whole) {
      for (const auto& e : fs::recursive_directory_iterator(mods)) {
        if (is_temp_file_name(e.path().filename().string())) fs::remove(e.path());
      }
    }
    auto said = recover_mods_job(mods);
    ASSERT_TRUE(said) << said.error().text();
    ASSERT_TRUE(*said);
    EXPECT_EQ(**said, staged_whole ? "The install of m was stopped half-way and has been finished"
                                   : "The install of m was stopped half-way and has been taken back");
    EXPECT_EQ(read_mods_manifest(mods)->mods.at("m").version, staged_whole ? "v2" : "v1");
    EXPECT_EQ(round.disagreement(), "");
  }
}

TEST(ModJobKilled, AJournalNeverLeadsOutOfTheFolderOrOverThePlayersFiles) {
  test::TempDir dir;
  fs::path mods = dir / "mods";
  dir.write("outside.dll", "keep");
  dir.write("mods/mine.dll", "mine");
  std::string digest = sha256_of("keep");
  // A journal naming a path outside is no journal of ours: it is dropped, nothing is touched.
  std::ofstream(mods / kJournalName) << R"({"job":"remove","id":"m","previous":{"version":"1","files":[{"path":"../outside.dll","sha256":")"
                                     << digest << R"("}],"dirs":[]}})";
  auto said = recover_mods_job(mods);
  ASSERT_TRUE(said);
  EXPECT_FALSE(*said);
  EXPECT_FALSE(fs::exists(mods / kJournalName));
  EXPECT_EQ(test::read_text(dir / "outside.dll"), "keep");
  // A removal finished over a file the player changed since leaves it in place.
  std::ofstream(mods / kJournalName) << R"({"job":"remove","id":"m","previous":{"version":"1","files":[{"path":"mine.dll","sha256":")"
                                     << digest << R"("}],"dirs":[]}})";
  said = recover_mods_job(mods);
  ASSERT_TRUE(said) << said.error().text();
  EXPECT_EQ(test::read_text(mods / "mine.dll"), "mine");
}

}  // namespace
}  // namespace velmo::mods

/*
 * Runs the full check of a game folder against a manifest of names, sizes and SHA-256 digests, and
 * looks at its four outputs: the returned JSON, the progress events, the report file and the
 * running flag. The check takes its clock, hash function and number of workers from CheckSeams, so
 * tests can space events, fail or hold a read, and cancel at a chosen block. Files may be hashed
 * on several threads, so state shared by the hash functions is guarded by a mutex where more than
 * one can enter. A finished check writes the report, while a cancelled one leaves it alone.
 */
#include "diagnostics/game_files_check.hpp"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_commands.hpp"
#include "main/file_digest.hpp"
#include "process/recording_sink.hpp"
#include "support/temp_dir.hpp"

namespace velmo::diagnostics {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first dereference takes the value out of the Result, the second the digest out of the
// optional, which is present because the cancel flag stays false. The file has to exist and be
// readable.
std::string digest_of(const fs::path& p) {
  std::atomic<bool> never{false};
  return **sha256_file_cancellable(p, never);
}

// A game folder with its files and a complete manifest of them.
struct Game {
  test::TempDir dir;
  GameFiles entries;
  fs::path folder() const { return dir / "game"; }
  void add(const std::string& name, const std::string& content) {
    // Size and digest are recorded at this moment, so a test makes a file differ by changing it on
    // disk after add(). The order of the calls is the manifest order, in which problems are
    // reported.
    auto p = dir.write("game/" + name, content);
    entries.push_back({name, content.size(), digest_of(p)});
  }
};

// A clock that moves on by `step` at every reading, so events are spaced by construction.
Clock stepping_clock(std::chrono::milliseconds step, std::uint64_t unix_seconds = 1'700'000'000) {
  // The time sits behind a shared pointer so that copies of the clock go on from one another. Each
  // reading adds the step first, so with 1 ms the first answer is 1 ms and not zero.
  auto t = std::make_shared<std::chrono::steady_clock::time_point>();
  return Clock{[unix_seconds] { return unix_seconds; }, [t, step] { return *t += step; }};
}

Config config_for(const fs::path& game) {
  Config c;
  c.paths.gameDir = game.string();
  return c;
}

TEST(GameFilesCheck, NoFolderSendsNothingAndWritesNoReport) {
  Game g;
  g.add("a.bin", "abc");
  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(g.dir / "data");
  // An empty setting, a path to a file and a path that does not exist all count as having no
  // folder. This is a normal result and not an error, and total still gives the size of the
  // manifest.
  for (std::string dir : {std::string(), (g.dir / "game/a.bin").string(), (g.dir / "nowhere").string()}) {
    Config c;
    c.paths.gameDir = dir;
    auto r = check_game_files(app, state, c, g.entries);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, Json::parse(R"({"state":"noFolder","total":1,"problems":[],"bytes":0,"seconds":0.0,"checkedAt":0})"))
        << dir;
  }
  EXPECT_TRUE(sink->events().empty());
  EXPECT_FALSE(fs::exists(g.dir / "data/logs" / kGameFilesReport));
}

TEST(GameFilesCheck, EachKindOfDifferenceIsFoundAndCountedWhole) {
  Game g;
  g.add("ok.bin", "fine");
  g.add("sub/folder.bin", "12345");
  g.add("short.bin", "0123456789");
  g.add("changed.bin", "abcdef");
  g.add("locked.bin", "xyz");
  g.add("gone.bin", "missing");
  // A folder under the name of a file counts as missing, just like no entry at all.
  fs::remove(g.folder() / "sub/folder.bin");
  fs::create_directory(g.folder() / "sub/folder.bin");
  std::ofstream(g.folder() / "short.bin", std::ios::binary | std::ios::trunc) << "012345678";
  // The length stays at six and only the case of the last letter changes, so nothing but the
  // digest can tell the difference.
  std::ofstream(g.folder() / "changed.bin", std::ios::binary | std::ios::trunc) << "abcdeF";
  fs::remove(g.folder() / "gone.bin");

  std::mutex m;
  std::vector<std::string> hashed;
  CheckSeams seams;
  seams.clock = stepping_clock(1ms);
  seams.hash = [&](const fs::path& p, const std::atomic<bool>& cancel,
                   const std::function<void(std::uint64_t)>& on_block) -> Result<std::optional<std::string>> {
    {
      // Workers may enter together, so the list is guarded. The lock ends with this block, before
      // the read, so the reads themselves are not forced into a line.
      std::lock_guard lock(m);
      hashed.push_back(p.filename().string());
    }
    // The failure is returned here instead of being provoked through file permissions, which some
    // accounts can bypass.
    if (p.filename() == "locked.bin") return fail("Permission denied");
    return sha256_file_cancellable(p, cancel, on_block);
  };
  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(g.dir / "data");
  auto r = check_game_files(app, state, config_for(g.folder()), g.entries, seams);
  ASSERT_TRUE(r) << r.error().text();

  EXPECT_EQ((*r)["state"], "bad");
  // "found" carries a number only for a size difference; the other kinds leave it null. The order
  // is that of the manifest, not the order in which the workers finished.
  EXPECT_EQ((*r)["problems"], Json::parse(R"([
    {"name":"sub/folder.bin","kind":"missing","found":null,"expected":5},
    {"name":"short.bin","kind":"size","found":9,"expected":10},
    {"name":"changed.bin","kind":"changed","found":null,"expected":6},
    {"name":"locked.bin","kind":"unreadable","found":null,"expected":3},
    {"name":"gone.bin","kind":"missing","found":null,"expected":7}])"));
  // A file of another size is never read.
  std::sort(hashed.begin(), hashed.end());
  EXPECT_EQ(hashed, (std::vector<std::string>{"changed.bin", "locked.bin", "ok.bin"}));
  // The sum is that of the manifest's sizes, 35 in all. Missing and unreadable files count with
  // their expected size, so progress can reach the total.
  EXPECT_EQ((*r)["bytes"], 4 + 5 + 10 + 6 + 3 + 7);
  auto events = sink->payloads(kGameFilesProgressEvent);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), Json::parse(R"({"doneFiles":6,"totalFiles":6,"doneBytes":35,"totalBytes":35,"file":"gone.bin"})"));

  // The stepping clock starts at 1,700,000,000 seconds, which is 22:13:20 UTC on that day, and the
  // report drops the seconds. Its millisecond steps make the duration round to 0 s.
  EXPECT_EQ(test::read_text(g.dir / "data/logs" / kGameFilesReport),
            "Full game file check (SHA-256 of every file against xbox-1.0.2.1.json)\n"
            "Checked: 2023-11-14 22:13 UTC\n"
            "Result: 5 of 6 files differ\n"
            "Read: 0.0 GiB in 0 s\n"
            "Files that differ:\n"
            "  sub/folder.bin (missing)\n"
            "  short.bin (9 bytes, expected 10)\n"
            "  changed.bin (changed)\n"
            "  locked.bin (unreadable)\n"
            "  gone.bin (missing)\n");
}

TEST(GameFilesCheck, AllMatchingIsOkAndLinksAreFollowed) {
  Game g;
  g.add("a.bin", "alpha");
  g.add("b.bin", "beta");
  // The digest was taken before the move and the content stays the same, so the check passes only
  // if it reads through the link to a file outside the game folder.
  fs::rename(g.folder() / "b.bin", g.dir / "elsewhere.bin");
  fs::create_symlink(g.dir / "elsewhere.bin", g.folder() / "b.bin");
  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(g.dir / "data");
  auto r = check_game_files(app, state, config_for(g.folder()), g.entries);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["state"], "ok");
  EXPECT_EQ((*r)["total"], 2);
  auto report = test::read_text(g.dir / "data/logs" / kGameFilesReport);
  // The newlines on both sides make this match the whole line and not a part of one.
  EXPECT_NE(report.find("\nResult: all 2 files match\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Files that differ"), std::string::npos);
}

TEST(GameFilesCheck, CancelDuringALargeFileCountsItWholeAndKeepsTheLastReport) {
  Game g;
  g.add("small.bin", "12");
  // At a little over 9 MiB this file takes more than one block, which leaves room for a cancel
  // between two of them.
  g.add("large.bin", std::string(9 * 1024 * 1024 + 5, 'x'));
  g.add("after.bin", "later");
  // One byte instead of two is a size difference, found without hashing, so the first block
  // counted below belongs to large.bin.
  std::ofstream(g.folder() / "small.bin", std::ios::binary | std::ios::trunc) << "1";
  const auto report = g.dir.write("data/logs/game-files-check.txt", "the last finished check\n");

  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(g.dir / "data");
  state.game_files_cancel->store(true);  // an old cancel must not end the next check
  int blocks = 0;
  CheckSeams seams;
  seams.workers = 1;  // what was counted before the cancel is exact only one file at a time
  seams.clock = stepping_clock(1ms);
  seams.hash = [&](const fs::path& p, const std::atomic<bool>& cancel,
                   const std::function<void(std::uint64_t)>& on_block) {
    return sha256_file_cancellable(p, cancel, [&](std::uint64_t n) {
      // The block is passed on before the cancel is raised, so the check has counted it when the
      // cancel arrives.
      on_block(n);
      if (++blocks == 1) state.game_files_cancel->exchange(true);
    });
  };
  auto r = check_game_files(app, state, config_for(g.folder()), g.entries, seams);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ((*r)["state"], "cancelled");
  EXPECT_EQ((*r)["problems"].size(), 1u);  // small.bin, found before the cancel
  // The size of small.bin and the whole of large.bin are counted, 2 + 9,437,189 = 9,437,191,
  // although only one block was read. The five bytes of after.bin are absent because it was never
  // started.
  EXPECT_EQ((*r)["bytes"], 2 + 9 * 1024 * 1024 + 5);
  EXPECT_EQ(test::read_text(report), "the last finished check\n");
  EXPECT_FALSE(state.game_files_running->load());
}

// Several files are read at once, never more than the workers, and the answer is the one a
// check of one file at a time gives.
TEST(GameFilesCheck, FilesAreReadSideBySideAndAnswerInManifestOrder) {
  Game g;
  for (int i = 0; i < 12; ++i) g.add(fmt::format("f{:02}.bin", i), std::string(100 + i, 'a' + i));
  // Same length as before, 103 bytes, but filled with x instead of d, so this one has to be hashed
  // to be found. The next two changes give a missing file and a size difference, which leaves ten
  // of the twelve files for the hash function.
  std::ofstream(g.folder() / "f03.bin", std::ios::binary | std::ios::trunc) << std::string(103, 'x');
  fs::remove(g.folder() / "f07.bin");
  std::ofstream(g.folder() / "f10.bin", std::ios::binary | std::ios::trunc) << "short";

  std::mutex m;
  std::condition_variable cv;
  int inside = 0, most = 0;
  CheckSeams seams;
  seams.workers = 4;
  seams.hash = [&](const fs::path& p, const std::atomic<bool>& cancel,
                   const std::function<void(std::uint64_t)>& on_block) {
    {
      std::unique_lock lock(m);
      // Keeps the highest number of readers seen at once. Waiting on the condition releases the
      // mutex, so a second worker can get in and raise it to two; the 30 s limit turns a check
      // that reads one by one into a failed expectation instead of a hang.
      most = std::max(most, ++inside);
      cv.notify_all();
      // The first files wait for a second one to be read beside them.
      cv.wait_for(lock, 30s, [&] { return most >= 2; });
    }
    auto r = sha256_file_cancellable(p, cancel, on_block);
    // Locked again only after the read, so that reads can overlap; the count must drop here or
    // later files would be added to readers that have already left.
    std::lock_guard lock(m);
    --inside;
    return r;
  };
  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(g.dir / "data");
  auto side_by_side = check_game_files(app, state, config_for(g.folder()), g.entries, seams);
  ASSERT_TRUE(side_by_side) << side_by_side.error().text();
  EXPECT_GE(most, 2);
  // Four is the number of workers given above.
  EXPECT_LE(most, 4);
  auto events = sink->payloads(kGameFilesProgressEvent);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["doneFiles"], 12);
  EXPECT_EQ(events.back()["doneBytes"], events.back()["totalBytes"]);

  // The same folder is checked again with one worker and the ordinary hash, as the reference for
  // the answer of the parallel run.
  CheckSeams one;
  one.workers = 1;
  auto in_turn = check_game_files(app, state, config_for(g.folder()), g.entries, one);
  ASSERT_TRUE(in_turn);
  EXPECT_EQ((*side_by_side)["problems"], (*in_turn)["problems"]);
  EXPECT_EQ((*side_by_side)["problems"], Json::parse(R"([
    {"name":"f03.bin","kind":"changed","found":null,"expected":103},
    {"name":"f07.bin","kind":"missing","found":null,"expected":107},
    {"name":"f10.bin","kind":"size","found":5,"expected":110}])"));
  EXPECT_EQ((*side_by_side)["bytes"], (*in_turn)["bytes"]);

  // A cancel stops every worker: no report of it, and the flags as after any check.
  fs::remove(g.dir / "data/logs" / kGameFilesReport);
  seams.hash = [&](const fs::path& p, const std::atomic<bool>& cancel,
                   const std::function<void(std::uint64_t)>& on_block) {
    // The cancel comes from within the check, because one raised before the start is cleared when
    // a check begins.
    state.game_files_cancel->exchange(true);
    return sha256_file_cancellable(p, cancel, on_block);
  };
  auto cancelled = check_game_files(app, state, config_for(g.folder()), g.entries, seams);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ((*cancelled)["state"], "cancelled");
  // How many files were counted before the workers stopped varies from run to run, so just the
  // upper limit is fixed.
  EXPECT_LE((*cancelled)["bytes"].get<std::uint64_t>(), events.back()["totalBytes"].get<std::uint64_t>());
  EXPECT_FALSE(fs::exists(g.dir / "data/logs" / kGameFilesReport));
  EXPECT_FALSE(state.game_files_running->load());
}

TEST(GameFilesCheck, EventsAreSpacedAndTheLastOneClosesTheCount) {
  Game g;
  for (int i = 0; i < 20; ++i) g.add(fmt::format("f{:02}.bin", i), std::string(10, 'a' + i));
  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(g.dir / "data");
  // Every reading of the clock moves 70 ms: a block and a file each read it.
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  std::vector<std::chrono::steady_clock::time_point> sent;
  // Reads the shared time without moving it, so recording an event does not alter the spacing
  // being measured.
  sink->on_emit = [&](std::string_view, const nlohmann::ordered_json&) { sent.push_back(*now); };
  CheckSeams seams;
  // Events have to be 200 ms apart, and at 70 ms a reading that takes three readings, 210 ms. Two
  // readings for each of the 20 files make about 40, so about 13 events are expected, which is
  // under one per file.
  seams.clock = Clock{[] { return std::uint64_t{0}; }, [now] { return *now += 70ms; }};
  auto r = check_game_files(app, state, config_for(g.folder()), g.entries, seams);
  ASSERT_TRUE(r);
  auto events = sink->payloads(kGameFilesProgressEvent);
  ASSERT_GE(events.size(), 3u);
  EXPECT_LT(events.size(), 20u);
  EXPECT_EQ(events.back()["doneFiles"], 20);
  EXPECT_EQ(events.back()["doneBytes"], 200);
  EXPECT_GE(sent.front() - std::chrono::steady_clock::time_point{}, 200ms);
  // The last event is left out of the comparison: it closes the count at 20 files and 200 bytes
  // however soon it follows the one before.
  for (size_t i = 1; i + 1 < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 200ms) << i;
}

TEST(GameFilesCheck, RefusalsChangeNoFlagAndAFailingTaskStillClearsRunning) {
  Game g;
  g.add("a.bin", "alpha");
  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(g.dir / "data");
  const Config config = config_for(g.folder());

  {
    // The lock is held until the end of this block. It has to be free again before the next call,
    // or that one would be refused for being busy and not for the running game.
    auto held = state.operation_lock->try_take(Operation::mods);
    EXPECT_EQ(check_game_files(app, state, config, g.entries).error().text(), busy_text(Operation::mods));
  }
  (void)state.process->with([](ProcessSlot& s) { s.kind = static_cast<std::uint8_t>(Kind::play); });
  EXPECT_EQ(check_game_files(app, state, config, g.entries).error().text(),
            "Close the game first: the check reads the files it uses.");
  (void)state.process->with([](ProcessSlot& s) { s.kind = kIdle; });
  EXPECT_FALSE(state.game_files_running->load());

  CheckSeams throwing;
  // The exception is thrown inside the hash function and has to reach the caller with its type
  // kept, after the running flag is cleared.
  throwing.hash = [](const fs::path&, const std::atomic<bool>&,
                     const std::function<void(std::uint64_t)>&) -> Result<std::optional<std::string>> {
    throw std::runtime_error("the task failed");
  };
  EXPECT_THROW((void)check_game_files(app, state, config, g.entries, throwing), std::runtime_error);
  EXPECT_FALSE(state.game_files_running->load());
  // A normal check succeeds afterwards, so the failed one kept neither the flag nor the operation
  // lock.
  EXPECT_TRUE(check_game_files(app, state, config, g.entries));
}

TEST(GameFilesCheck, ASecondCheckIsRefusedWhileOneRuns) {
  Game g;
  g.add("a.bin", "alpha");
  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(g.dir / "data");
  std::mutex m;
  std::condition_variable cv;
  bool inside = false, go = false;
  CheckSeams seams;
  seams.hash = [&](const fs::path& p, const std::atomic<bool>& cancel,
                   const std::function<void(std::uint64_t)>& on_block) {
    // Waiting on the condition releases the mutex, so the test thread can see `inside` and later
    // set `go`. Until then the first check stays in the middle of its only file.
    std::unique_lock lock(m);
    inside = true;
    cv.notify_all();
    cv.wait(lock, [&] { return go; });
    return sha256_file_cancellable(p, cancel, on_block);
  };
  // Written by the thread and read only after join(), so it needs no lock of its own.
  Result<Json> first;
  std::thread t([&] { first = check_game_files(app, state, config_for(g.folder()), g.entries, seams); });
  {
    std::unique_lock lock(m);
    // Without this wait the second call could come first, find nothing running and succeed.
    cv.wait(lock, [&] { return inside; });
  }
  EXPECT_EQ(check_game_files(app, state, config_for(g.folder()), g.entries).error().text(),
            "The game files are already being checked.");
  {
    std::lock_guard lock(m);
    // Set under the mutex, so the change cannot fall between the waiting thread's test of the
    // condition and its sleep, where the notification would be lost.
    go = true;
  }
  cv.notify_all();
  t.join();
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["state"], "ok");
  EXPECT_FALSE(state.game_files_running->load());
}

TEST(GameFilesCheck, ThisBuildsManifestIsRefusedHonestly) {
  test::TempDir dir;
  auto [app, sink] = test::recording_app();
  Launcher state = Launcher::create(dir / "data");
  EXPECT_FALSE(manifest_is_complete(game_files_manifest()));
  // No entries are passed, so the build's own manifest is used. The folder exists, which rules out
  // the "noFolder" answer and leaves the incomplete manifest as the reason for the refusal.
  auto r = check_game_files(app, state, config_for(dir.path()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), kManifestIncompleteText);
  EXPECT_FALSE(state.game_files_running->load());
  EXPECT_TRUE(sink->events().empty());
}

TEST(GameFilesReport, DatesAreCivilUtcMinutes) {
  EXPECT_EQ(utc_minute_text(0), "1970-01-01 00:00 UTC");
  // 2000 is a leap year although it ends a century, because 400 divides it, so a conversion
  // without that rule would miss this day. Adding 86,399 reaches the day's last second, which
  // still reads 23:59 because seconds are cut off and not rounded up.
  EXPECT_EQ(utc_minute_text(951'782'400), "2000-02-29 00:00 UTC");
  EXPECT_EQ(utc_minute_text(951'782'400 + 86'399), "2000-02-29 23:59 UTC");
  GameFilesResult r;
  r.total = 109;
  // Three times 2^30 bytes is exactly 3.0 GiB, and 41.6 seconds are rounded to 42. The result has
  // no problems and its time is left at zero, hence the line about matching files and the date in
  // 1970.
  r.bytes = 3ull << 30;
  r.seconds = 41.6;
  EXPECT_EQ(write_game_files_report(r),
            "Full game file check (SHA-256 of every file against xbox-1.0.2.1.json)\n"
            "Checked: 1970-01-01 00:00 UTC\n"
            "Result: all 109 files match\n"
            "Read: 3.0 GiB in 42 s\n");
}

}  // namespace
}  // namespace velmo::diagnostics

/*
 * Checks that build_logs_zip adds the launcher's files to the archive the core makes, or packs
 * them alone with a warning when that archive cannot be used. LogsFixture lays out the folders,
 * installs a fake core and fixes the clock; a test scripts the fake, calls the code and reads the
 * zip back with read_zip. The script has to be written before the call, because the fake core runs
 * during it. The SaveLogs tests go one step further and hand the result to a file opener looked up
 * through PATH.
 */
#include "diagnostics/log_archive.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include "diagnostics/diagnostics_commands.hpp"
#include "main/zip_reader.hpp"
#include "settings/validation.hpp"
#include "process/scoped_env.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"

namespace velmo::diagnostics {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct EntryRead {
  std::string name, bytes;
  zip_uint16_t method = 0;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  time_t mtime = 0;
};

// Entries come back in the order the archive stores them, so comparing names also checks the
// order. ZIP_CHECKCONS makes libzip check the headers against each other while opening; an archive
// it rejects fails the test and gives an empty list.
std::vector<EntryRead> read_zip(const fs::path& path) {
  int code = 0;
  zip_t* z = zip_open(zip_open_path(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  EXPECT_NE(z, nullptr) << path << " code " << code;
  if (!z) return {};
  std::vector<EntryRead> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    EntryRead e;
    e.name = st.name;
    e.method = st.comp_method;
    e.mtime = st.mtime;
    zip_file_get_external_attributes(z, i, 0, &e.opsys, &e.attributes);
    // zip_fread fills the caller's buffer, so the string needs its full unpacked size first.
    e.bytes.resize(st.size);
    zip_file_t* f = zip_fopen_index(z, i, 0);
    zip_fread(f, e.bytes.data(), st.size);
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  // Nothing was changed, so the handle is dropped without writing. The names and bytes in out are
  // copies and outlive it.
  zip_discard(z);
  return out;
}

std::vector<std::string> names_of(const std::vector<EntryRead>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// A launcher data folder with its logs, a core folder with the fake core, and the core's data.
struct LogsFixture {
  // Declared first because the paths below are built from it and members are initialised in order
  // of declaration.
  test::TempDir dir;
  fs::path data = dir / "launcher";
  fs::path core_data = dir / "core-data";
  fs::path core_exe;
  Config config;
  LogsSeams seams = real_logs_seams({});

  LogsFixture() {
    core_exe = test::install_fake("fake_core", dir / "core", "taverin.exe");
    config.paths.taverinExe = core_exe.string();
    config.paths.dataDir = core_data.string();
    fs::create_directories(core_data);
    // The log holds a user name in a plain path and the stats hold one in a JSON path with doubled
    // backslashes, so the archived text shows whether both forms are redacted.
    dir.write("launcher/logs/launcher.log", "[stdout] saved to /home/ann/x\n");
    dir.write("launcher/launcher-stats.json", "{\"cache\": \"C:\\\\Users\\\\ann\\\\c\"}\n");
    dir.write("launcher/logs/game-files-check.txt", "Result: all 109 files match\n");
    seams.sources.os = "Linux";
    // A fixed time makes the archive's name predictable: this number is the one in
    // launcher_only().
    seams.unix_seconds = [] { return std::uint64_t{1'767'000'000}; };
  }
  // Tells the fake core how to answer the zip-logs argument: go through the steps, then exit with
  // the given code. A second call replaces the earlier script.
  void script(const json& steps, int exit = 0) {
    dir.write("core/fake-core.json",
              json{{"calls", {{{"when", {"zip-logs"}}, {"steps", steps}, {"exit", exit}}}}}.dump());
  }
  // The fake logs its calls as one JSON object a line, so the last line is the latest call. The
  // core must have run before this, since parsing an empty string throws.
  json last_call() const {
    std::ifstream in(dir / "core/fake-core-calls.jsonl");
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return json::parse(last);
  }
  fs::path launcher_only() const { return data / "logs/taverin-logs-1767000000-launcher.zip"; }
};

TEST(LogArchive, TheCoresArchiveGetsTheLauncherEntriesAfterItsOwn) {
  LogsFixture s;
  {
    test::ScopedEnv leak("TaVeRiN_X", "leak");
    // The environment is captured while the variable is still set. Its absence from the core's
    // environment further down therefore shows filtering, not merely the end of this scope. The
    // mixed case checks that the filter ignores case.
    s.seams.environment = launcher_environment();
  }
  const fs::path archive = s.core_data / "logs/core-logs.zip";
  s.script({{{"zip", archive.string()}, {"entries", {{"taverin.log", "core line\n"}}}},
            {{"out", "Logs zipped (1 file): " + archive.string() + "  "}}});

  auto r = build_logs_zip(s.config, s.data, false, s.seams);
  ASSERT_TRUE(r) << r.error().text();
  // The scripted line ends in two spaces after the path, so this holds only if they are trimmed.
  EXPECT_EQ(r->path, archive);
  EXPECT_FALSE(r->warning);

  auto entries = read_zip(archive);
  EXPECT_EQ(names_of(entries),
            (std::vector<std::string>{"taverin.log", "launcher/info.txt", "launcher/launcher.log",
                                      "launcher/game-files-check.txt", "launcher/launcher-stats.json"}));
  // Starts at 1 because entry 0 is the core's own, whose method and attributes are not the
  // launcher's to set.
  for (size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].method, ZIP_CM_DEFLATE) << entries[i].name;
    EXPECT_EQ(entries[i].opsys, ZIP_OPSYS_UNIX) << entries[i].name;
    // For Unix entries the upper 16 bits hold the file mode: 0100644 is a regular file that its
    // owner may write and others may read.
    EXPECT_EQ(entries[i].attributes >> 16, 0100644u) << entries[i].name;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &entries[i].mtime);
#else
    localtime_r(&entries[i].mtime, &local);
#endif
    // Zip times are local times without a zone, so the value is turned back into local time before
    // the check. Day 0 of 1980 is 1 January, the earliest date the format can hold.
    EXPECT_EQ(local.tm_year + 1900, 1980) << entries[i].name;
    EXPECT_EQ(local.tm_yday, 0) << entries[i].name;
  }
  EXPECT_EQ(entries[2].bytes, "[stdout] saved to /home/<user>/x\n");
  EXPECT_EQ(entries[4].bytes, "{\"cache\": \"C:\\\\Users\\\\<user>\\\\c\"}\n");
  EXPECT_TRUE(entries[1].bytes.starts_with("Velmo launcher info\n"));

  json env = s.last_call()["env"];
  EXPECT_EQ(s.last_call()["args"], json::array({"zip-logs"}));
  EXPECT_FALSE(env.contains("TaVeRiN_X"));
  EXPECT_EQ(env["NO_COLOR"], "1");
  EXPECT_EQ(env["TAVERIN_DATA_DIR"], s.core_data.string());
  // When the core's archive is used, no second archive may be left in the launcher's folder.
  EXPECT_FALSE(fs::exists(s.launcher_only()));
}

TEST(LogArchive, WithoutTheCoresArchiveTheLauncherFilesGoAloneWithTheReason) {
  struct Case {
    const char* name;
    json steps;
    int exit;
    std::string warning;
  };
  // The warning quotes the first error line and drops the second. Without an error line it says
  // "no message", even when the core exits with 0 but names a file that does not exist or no file
  // at all.
  const Case cases[] = {
      {"an error exit", {{{"err", "could not pack: disk full"}}, {{"err", "second"}}}, 1,
       "taverin.exe zip-logs made no zip (could not pack: disk full)"},
      {"a path to nothing", {{{"out", "Logs zipped (3 files): /nowhere/core.zip"}}}, 0,
       "taverin.exe zip-logs made no zip (no message)"},
      {"no line at all", json::array(), 0, "taverin.exe zip-logs made no zip (no message)"},
      {"a line without a path", {{{"out", "Logs zipped (3 files):   "}}}, 0,
       "taverin.exe zip-logs made no zip (no message)"},
  };
  for (const auto& c : cases) {
    LogsFixture s;
    s.script(c.steps, c.exit);
    auto r = build_logs_zip(s.config, s.data, false, s.seams);
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(r->path, s.launcher_only()) << c.name;
    EXPECT_EQ(r->warning, c.warning) << c.name;
    EXPECT_EQ(names_of(read_zip(r->path)),
              (std::vector<std::string>{"launcher/info.txt", "launcher/launcher.log",
                                        "launcher/game-files-check.txt", "launcher/launcher-stats.json"}))
        << c.name;
  }

  LogsFixture unset;
  unset.config.paths.taverinExe.clear();
  auto r = build_logs_zip(unset.config, unset.data, false, unset.seams);
  ASSERT_TRUE(r);
  // With no core configured the reason is the validator's own text, so the two messages cannot
  // drift apart.
  EXPECT_EQ(r->warning, validate_path("taverinExe", "").error().text());
}

TEST(LogArchive, ANamedFileTheCoreDoesNotOwnIsLeftByteForByte) {
  struct Case {
    const char* name;
    std::string file;  // relative to the test folder
    std::string content;
    bool link = false;
  };
  // Content that starts like a zip makes sure that the name, the place or the link causes the
  // refusal. The fake.zip case turns this round: a good name and place, but the wrong bytes.
  const std::string zip_head = std::string("PK\x03\x04", 4) + "rest of a zip";
  const Case cases[] = {
      {"outside every accepted folder", "elsewhere/player.zip", zip_head},
      {"not a zip by its name", "core-data/notes.txt", zip_head},
      {"not a zip by its bytes", "core-data/fake.zip", "plain text the player wrote"},
      {"a link into the data folder", "core-data/link.zip", zip_head, true},
      {"a way out of the data folder", "core-data/../elsewhere/up.zip", zip_head},
  };
  for (const auto& c : cases) {
    LogsFixture s;
    fs::path named = s.dir / c.file;
    // For a link the content lives in the file it points to, outside the data folder, and the core
    // names the link.
    fs::path target = c.link ? s.dir / "elsewhere/target.zip" : named;
    // fs::relative resolves the "..", so core-data/../elsewhere/up.zip is written as
    // elsewhere/up.zip, while the core's line keeps the spelling with the dots.
    s.dir.write(fs::relative(target, s.dir.path()).string(), c.content);
    if (c.link) fs::create_symlink(target, named);
    s.script({{{"out", "Logs zipped (1 file): " + named.string()}}});

    auto r = build_logs_zip(s.config, s.data, false, s.seams);
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(r->path, s.launcher_only()) << c.name;
    ASSERT_TRUE(r->warning) << c.name;
    EXPECT_TRUE(r->warning->starts_with("taverin.exe zip-logs named " + named.string() +
                                        ", which the launcher does not add to: "))
        << c.name << ": " << *r->warning;
    // Reads the target, not the name, since adding entries through a link would change the file
    // behind it.
    EXPECT_EQ(test::read_text(target), c.content) << c.name;
  }
}

TEST(LogArchive, TheLogTailStartsAtAWholeLine) {
  test::TempDir dir;
  const fs::path log = dir / "launcher.log";
  {
    std::ofstream out(log, std::ios::binary);
    std::string line = "[stdout] a line of the core's output, long enough to matter\n";
    for (std::uint64_t written = 0; written < 20ull * 1024 * 1024; written += line.size()) out << line;
  }
  auto tail = launcher_log_tail(log);
  ASSERT_TRUE(tail);
  EXPECT_LE(tail->size(), kLogTailBytes);
  // A line is 60 bytes long, so skipping to the next line start costs at most 60 bytes, within the
  // margin of 100.
  EXPECT_GT(tail->size(), kLogTailBytes - 100);
  EXPECT_TRUE(tail->starts_with("[stdout] a line")) << tail->substr(0, 40);

  // A file of exactly the limit fits whole, so its start must stay although a newline at byte 100
  // offers a place to cut.
  std::string exact(kLogTailBytes, 'x');
  exact[0] = 'A';
  exact[100] = '\n';
  dir.write("exact.log", exact);
  EXPECT_EQ(launcher_log_tail(dir / "exact.log"), exact);
  EXPECT_FALSE(launcher_log_tail(dir / "none.log"));
}

TEST(LogArchive, ACoreArchiveThatIsNoWholeZipGivesTheLauncherArchiveWithTheReason) {
  LogsFixture s;
  const fs::path archive = s.core_data / "logs/core-logs.zip";
  // The start of a real archive, cut short.
  s.dir.write("core-data/logs/core-logs.zip", test::ZipBuilder().file("taverin.log", std::string(4000, 'c')).bytes().substr(0, 40));
  // Forty bytes end inside the first entry's header, which takes 30 bytes plus the 11 of its name.
  // The path itself is accepted, so the failure comes from reading the file, as the "Reading"
  // warning shows.
  s.script({{{"out", "Logs zipped (1 file): " + archive.string()}}});
  auto r = build_logs_zip(s.config, s.data, false, s.seams);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->path, s.launcher_only());
  ASSERT_TRUE(r->warning);
  EXPECT_TRUE(r->warning->starts_with("Reading " + archive.string() + ": ")) << *r->warning;
  EXPECT_EQ(names_of(read_zip(s.launcher_only())).front(), "launcher/info.txt");
  EXPECT_EQ(fs::file_size(archive), 40u) << "the core's file is left as it was";
}

// PATH without an opener, so that starting one fails.
struct NoOpener {
  // Must come before path, which is set from it. Destruction runs the other way, so PATH is
  // restored before the folder goes.
  test::TempDir empty;
  test::ScopedEnv path{"PATH", empty.path().string()};
};

TEST(SaveLogs, AFileManagerThatCannotStartLeavesTheArchiveNamedInFullAndOneCode) {
  LogsFixture s;
  Launcher state = Launcher::create(s.data);
  s.config.paths.taverinExe.clear();
  NoOpener no_opener;
  // The result is an error although the archive was written, so the message has to tell the user
  // where it is.
  auto r = save_logs(state, s.config, false, s.seams);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("The logs were saved as " + s.launcher_only().string() +
                                           ", but the folder could not be shown: "))
      << r.error().text();
  EXPECT_TRUE(fs::is_regular_file(s.launcher_only()));

  auto opened = open_logs(state);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().text(), "Opening the logs folder: No such file or directory (os error 2)");
}

TEST(SaveLogs, TheArchiveIsShownAndTheLogsFolderOpens) {
  LogsFixture s;
  test::TempDir opener;
  test::install_fake("fake_opener", opener.path(), "xdg-open");
  // Put in front of PATH, so this xdg-open is found before one installed on the machine.
  test::PathPrepend path(opener.path());
  Launcher state = Launcher::create(s.data);
  s.config.paths.taverinExe.clear();

  auto r = save_logs(state, s.config, false, s.seams);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["path"], s.launcher_only().string());
  EXPECT_TRUE((*r)["warning"].is_string());

  // The notice's button shows the archive Export logs wrote, and nothing else it might be handed.
  for (const std::string& elsewhere : {std::string("relative/logs.zip"), s.data.string(),
                                       (s.data / "gone.zip").string(), (s.data / "settings.ini").string()}) {
    // A relative path, a folder, a missing zip and a name that is no zip get the same message. A
    // refusal that still started the opener would add a line to the calls counted below.
    auto refused = open_logs(state, elsewhere);
    ASSERT_FALSE(refused) << elsewhere;
    EXPECT_EQ(refused.error().text(), "The logs archive is no longer there");
  }
  ASSERT_TRUE(open_logs(state, s.launcher_only().string()));

  fs::remove_all(s.data / "logs");
  // The folder was just deleted, so opening it has to create it again.
  ASSERT_TRUE(open_logs(state));
  EXPECT_TRUE(fs::is_directory(s.data / "logs"));

  // The opener is not waited for; a busy machine may take a while to run both.
  std::string seen;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
    seen = test::read_text(opener / "calls.txt");
    // Three calls are expected: the archive shown by save_logs, the archive shown again, and the
    // logs folder.
    if (std::count(seen.begin(), seen.end(), '\n') >= 3) break;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), 3) << seen;
  // The newline ends the match at the folder itself; the archive's path below it would not count.
  EXPECT_NE(seen.find((s.data / "logs").string() + "\n"), std::string::npos) << seen;
}

}  // namespace
}  // namespace velmo::diagnostics

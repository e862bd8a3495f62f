// The mod commands from end to end: a test catalogue, real archives from the loopback HTTPS
// server, a core folder on disk, and the report the page reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mods/journal.hpp"
#include "mods/mod_commands.hpp"
#include "mods/mod_fixture.hpp"
#include "mods/status.hpp"
#include "process/recording_sink.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_server.hpp"
#include "support/zip_builder.hpp"

namespace velmo::mods {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using test::Reply;
using test::ZipBuilder;

// asset_of writes this same host into each asset's URL, so the two must change together.
const std::string kHost = "mods.velmo.test";

// Runs the real install, removal and status calls against a temporary core folder, with downloads
// answered by the local server. offer fills both the server and the catalogue, and each test then
// drives the jobs through the helpers. Members are built in declaration order and destroyed in
// reverse, so dir must stay before state, server before seam, and sink before app.
class ModCommands : public ::testing::Test {
 protected:
  ModCommands() {
    exe = dir.write("Games/Core/taverin.exe", "core");
    fs::create_directories(mods());
  }

  fs::path mods() const { return dir / "Games/Core/mods"; }

  // Serves the archive and puts a mod of it into the test catalogue.
  void offer(std::string id, std::string version, const ZipBuilder& zip, std::vector<Rule> rules = {},
             std::vector<std::string> needs = {}) {
    // The version is part of the served name, as in radio-v1.zip, so offering v2 gives it a path
    // of its own.
    std::string name = id + "-" + version + ".zip";
    std::string body = zip.bytes();
    server.on("/" + name, Reply::text(body));
    // Size and digest come from the very bytes the server sends, so the download matches its
    // catalogue entry.
    Mod mod{.id = id, .name = "The " + id, .author = "", .kind = ModKind::scripts, .version = version,
            .repo = "", .needs = std::move(needs), .assets = {asset_of(name, body, std::move(rules))}};
    // Offering an id again replaces its entry instead of adding a second one. That is how a test
    // publishes a new version.
    std::erase_if(catalogue_mods, [&](const Mod& m) { return m.id == id; });
    catalogue_mods.push_back(std::move(mod));
    catalogue = ModCatalogue::of(catalogue_mods);
  }

  // The context points at the fixture's own catalogue, which offer assigns in place, so a context
  // made earlier sees later offers too.
  ModJobContext context() const { return ModJobContext{.catalogue = &catalogue}; }

  Result<nlohmann::ordered_json> install(const std::string& id) {
    return install_mod(app, state, exe, id, context());
  }
  Result<nlohmann::ordered_json> remove(const std::string& id) { return remove_mod(state, exe, id, context()); }

  // Asks through the overload that gets no Launcher, and so no operation lock. An id missing from
  // the report gives null, which then fails the caller's comparison with a state name.
  nlohmann::ordered_json status_of(const std::string& id) {
    auto report = mods_status(exe, context());
    EXPECT_TRUE(report) << report.error().text();
    for (const auto& m : (*report)["mods"]) {
      if (m["id"] == id) return m;
    }
    return nullptr;
  }

  test::TempDir dir;
  fs::path exe;
  test::TlsServer server{{kHost}};
  test::ScopedHttpSeam seam{server.seam()};
  // Shared with app, so the test can read back the events the jobs sent.
  std::shared_ptr<test::RecordingSink> sink = std::make_shared<test::RecordingSink>();
  App app{sink};
  Launcher state = Launcher::create(dir.path());
  std::vector<Mod> catalogue_mods;
  ModCatalogue catalogue = ModCatalogue::of({});
};

// One folder is carried through the whole life of a mod; each step starts from what the step
// before left on disk, so their order matters.
TEST_F(ModCommands, InstallsUpdatesRepairsAndRemovesAMod) {
  // Written before the first install, so no record names it; the last snapshot shows that none of
  // the jobs touched it.
  dir.write("Games/Core/mods/mine.asi", "the player's own");
  offer("radio", "v1", ZipBuilder().file("radio.asi", "r1").file("radio/data.ini", "d1"));
  EXPECT_EQ(status_of("radio")["state"], "notInstalled");

  auto installed = install("radio");
  ASSERT_TRUE(installed) << installed.error().text();
  EXPECT_EQ((*installed)["kept"], nlohmann::ordered_json::array());
  const auto& reported = (*installed)["report"];
  EXPECT_EQ(reported["folder"], mods().string());
  EXPECT_EQ(reported["mods"][0]["state"], "installed");
  EXPECT_EQ(reported["mods"][0]["installedVersion"], "v1");
  EXPECT_EQ(test::read_text(mods() / "radio.asi"), "r1");
  EXPECT_EQ(test::read_text(mods() / "radio" / "data.ini"), "d1");
  EXPECT_EQ(server.requests().at(0).header("User-Agent"), "TAVERIN Launcher/0.1");

  // Progress for the one asset: 0 first, the whole length last, its id on each.
  auto progress = sink->payloads("mod-progress");
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front()["bytes"], 0);
  // The size counted is that of the zip as downloaded, not of the files unpacked from it.
  EXPECT_EQ(progress.back()["bytes"], catalogue_mods[0].assets[0].size);
  EXPECT_EQ(progress.back()["total"], catalogue_mods[0].assets[0].size);
  for (const auto& p : progress) EXPECT_EQ(p["id"], "radio");

  // The player deletes a file: changed, and installing again repairs it.
  fs::remove(mods() / "radio" / "data.ini");
  auto changed = status_of("radio");
  EXPECT_EQ(changed["state"], "changed");
  // Changed files are listed relative to the mods folder, with forward slashes.
  EXPECT_EQ(changed["changed"], nlohmann::ordered_json::array({"radio/data.ini"}));
  ASSERT_TRUE(install("radio"));
  EXPECT_EQ(status_of("radio")["state"], "installed");

  // A new version in the catalogue: update, then installed again with the new files only.
  offer("radio", "v2", ZipBuilder().file("radio.asi", "r2"));
  EXPECT_EQ(status_of("radio")["state"], "update");
  auto updated = install("radio");
  ASSERT_TRUE(updated) << updated.error().text();
  // The v2 archive holds radio.asi alone, so the update has to delete the file that only v1
  // brought.
  EXPECT_FALSE(fs::exists(mods() / "radio" / "data.ini"));
  EXPECT_EQ(test::read_text(mods() / "radio.asi"), "r2");

  // The player edits the file; removal keeps it, lists it, removes the folder the install made
  // and deletes the record.
  dir.write("Games/Core/mods/radio.asi", "edited");
  auto removed = remove("radio");
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ((*removed)["kept"], nlohmann::ordered_json::array({"radio.asi"}));
  // The edited radio.asi is still there, but with the record gone and no rule naming a target,
  // nothing ties it to the mod. With a rule naming the file the state would be byHand, as the
  // status cases below show.
  EXPECT_EQ((*removed)["report"]["mods"][0]["state"], "notInstalled") << "an archive without rules names no file";
  EXPECT_FALSE(fs::exists(mods() / "launcher-mods.json"));
  // Comparing the whole folder also proves that no journal, temporary file or empty radio
  // directory is left, since snapshot lists directories too.
  EXPECT_EQ(snapshot(mods()), (std::map<std::string, std::string>{{"mine.asi", "the player's own"},
                                                                  {"radio.asi", "edited"}}));

  auto again = remove("radio");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "radio was not installed by the launcher: remove its files by hand");
}

TEST_F(ModCommands, RefusesBeforeAnythingIsRequested) {
  offer("radio", "v1", ZipBuilder().file("radio.asi", "r"));
  catalogue_mods[0].assets[0].sha256 = "";
  catalogue_mods[0].withdrawn = true;
  // Edits to the list reach the jobs only once the catalogue is made from it again.
  catalogue = ModCatalogue::of(catalogue_mods);
  auto pending = install("radio");
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.error().text(),
            "The radio has no checked SHA-256 yet: the launcher does not download it (coming soon)");

  // Ids are matched with their case: radio is listed, Radio is not.
  auto unknown = install("Radio");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "Radio is not in the mods catalogue");

  {
    // The lock is held for a different operation, and the refusal names that holder. The mod still
    // has no checked digest here, so getting the busy text shows that the lock is tested before
    // the digest.
    auto held = state.operation_lock->try_take(Operation::runtimes);
    ASSERT_TRUE(held);
    auto busy = install("radio");
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().text(), busy_text(Operation::runtimes));
    auto busy_removal = remove("radio");
    ASSERT_FALSE(busy_removal);
    EXPECT_EQ(busy_removal.error().text(), busy_text(Operation::runtimes));
  }
  // Filling the slot is enough to count as a running game; no process is started. The lock was
  // released with the block above, so this refusal comes from the slot alone.
  ASSERT_TRUE(state.process->with([](ProcessSlot& s) { s.kind = 0; }));
  auto running = install("radio");
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().text(), "Close the game first: it holds the mods it loaded.");
  // Counted once at the end, so it covers every refusal above.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ModCommands, ARecordedInstallIsNoFailureWhenTheReportAfterItFails) {
  offer("radio", "v1", ZipBuilder().file("radio.asi", "r"));
  ModJobContext ctx = context();
  // The record lands, then something spoils it before the report reads it back.
  ctx.ops.rename = [](const fs::path& from, const fs::path& to) {
    // The real rename goes first and the file is spoilt only if it succeeded, so the install
    // itself sees a record properly put in place. Other renames pass through unchanged.
    auto e = platform::rename_replace(from, to);
    if (!e && to.filename() == "launcher-mods.json") {
      std::ofstream(to, std::ios::binary | std::ios::trunc) << "{ spoilt";
    }
    return e;
  };
  // Called directly because the install helper would build a fresh context without the replaced
  // rename.
  auto result = install_mod(app, state, exe, "radio", ctx);
  ASSERT_TRUE(result) << result.error().text();
  // A null report beside a successful result tells the page that the mod is in but its state could
  // not be read.
  EXPECT_TRUE((*result)["report"].is_null());
  EXPECT_EQ((*result)["kept"], nlohmann::ordered_json::array());
  EXPECT_EQ(test::read_text(mods() / "radio.asi"), "r");
  // The page's next look at the folder shows why.
  auto status = mods_status(exe, ctx);
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().text().starts_with("Reading " + (mods() / "launcher-mods.json").string() +
                                                ": the launcher does not change the mods folder: "));
}

TEST(ModsFolder, IsBesideTheCoreOrOneLevelUp) {
  test::TempDir dir;
  fs::create_directories(dir / "Games/Core");
  EXPECT_EQ(choose_mods_folder(dir / "Games/Core"), dir / "Games/Core/mods") << "neither exists";
  fs::create_directories(dir / "Games/mods");
  EXPECT_EQ(choose_mods_folder(dir / "Games/Core"), dir / "Games/mods");
  fs::create_directories(dir / "Games/Core/mods");
  // With both folders present, the one beside the core wins over the one a level up.
  EXPECT_EQ(choose_mods_folder(dir / "Games/Core"), dir / "Games/Core/mods");

  auto relative = mods_folder_for("taverin.exe");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().text(), "Choose an absolute path");
}

TEST(ModStatus, TellsEachStateFromTheFolderAndTheRecord) {
  // Content "a" therefore counts as intact in the cases below, and "b" as edited.
  const std::string hash_a = sha256_of("a");
  // The asset names its own target, sub/s.dll, so the status can look for that file even without a
  // record.
  Mod single{.id = "s", .name = "S", .version = "v2", .needs = {"Hook.dll", "../x"},
             .assets = {asset_of("s.dll", "a", {}, "sub/s.dll")}};
  // A rule for a whole folder gives no file name to look for, so files put there by hand cannot be
  // recognised as this mod's.
  Mod folder_only{.id = "f", .name = "F", .version = "v1", .assets = {asset_of("f.zip", "z", {{"mods/", ""}})}};
  Mod file_rule{.id = "r", .name = "R", .version = "v1", .assets = {asset_of("r.zip", "z", {{"bin/R.asi", ""}})}};
  // recorded left empty means the record has no entry for the mod. mod points at one of the locals
  // above, which must outlive the cases.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::optional<Installed> recorded;
    const Mod* mod;
    std::string state;
    std::vector<std::string> changed;
  };
  // A changed file outranks a newer version: the edited case is recorded as v1 against v2 in the
  // catalogue, yet reports changed, not update.
  const std::vector<Case> cases = {
      {"nothing there", {}, std::nullopt, &single, "notInstalled", {}},
      {"its target by hand", {{"sub/s.dll", "x"}}, std::nullopt, &single, "byHand", {}},
      {"a file rule's target by hand", {{"R.asi", "x"}}, std::nullopt, &file_rule, "byHand", {}},
      {"folder rules name nothing", {{"anything.dll", "x"}}, std::nullopt, &folder_only, "notInstalled", {}},
      {"recorded and intact", {{"sub/s.dll", "a"}}, Installed{"v2", {{"sub/s.dll", hash_a}}, {}}, &single, "installed", {}},
      {"recorded, older", {{"sub/s.dll", "a"}}, Installed{"v1", {{"sub/s.dll", hash_a}}, {}}, &single, "update", {}},
      {"recorded, edited", {{"sub/s.dll", "b"}}, Installed{"v1", {{"sub/s.dll", hash_a}}, {}}, &single, "changed", {"sub/s.dll"}},
      {"recorded, deleted", {}, Installed{"v2", {{"sub/s.dll", hash_a}}, {}}, &single, "changed", {"sub/s.dll"}},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps one case's files from being found by the next.
    test::TempDir dir;
    for (const auto& [path, content] : c.files) dir.write(path, content);
    Manifest record;
    if (c.recorded) record.mods[c.mod->id] = *c.recorded;
    ModStatus s = mod_status(*c.mod, dir.path(), record);
    EXPECT_EQ(state_json(s.state), c.state) << c.what;
    EXPECT_EQ(s.changed, c.changed) << c.what;
    EXPECT_EQ(s.installed_version.has_value(), c.recorded.has_value()) << c.what;
  }
  test::TempDir dir;
  dir.write("Hook.dll", "h");
  ModStatus s = mod_status(single, dir.path(), {});
  // Hook.dll lies in the folder and so is not listed.
  EXPECT_EQ(s.missing_needs, std::vector<std::string>{"../x"}) << "a need outside the folder is never there";
  // The one asset is the single byte "a".
  EXPECT_EQ(s.size, 1u);
  EXPECT_FALSE(s.pending);
}

TEST(ModPage, OnlyARepositoryAddressIsOpened) {
  auto catalogue = ModCatalogue::of({Mod{.id = "a", .repo = "https://evil.test/x"}, Mod{.id = "b", .repo = ""}});
  for (const char* id : {"a", "b"}) {
    // Only refused addresses go through open_mod_page here, so the test never gets as far as
    // opening one; accepted addresses are checked with is_repository_address alone.
    auto s = open_mod_page(id, catalogue);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), "Not a repository address");
  }
  EXPECT_TRUE(is_repository_address("https://github.com/owner/mod"));
  EXPECT_FALSE(is_repository_address("https://GitHub.com/owner/mod"));
  // One letter short of the real host, so a near match on the beginning is not enough.
  EXPECT_FALSE(is_repository_address("https://github.co"));
  EXPECT_EQ(open_mod_page("zz", catalogue).error().text(), "zz is not in the mods catalogue");
}

// A removal a stop cut short (its journal written, one of two files gone): the status the page
// asks for first finishes it while no job runs, with a line in launcher.log, and clears the
// folder's stale temporary files at every depth; while a job holds the lock it leaves all alone.
TEST_F(ModCommands, TheFirstStatusAfterAStopFinishesTheJobItFinds) {
  offer("radio", "v1", ZipBuilder().file("radio.asi", "r1").file("radio/data.ini", "d1"));
  ASSERT_TRUE(install("radio"));
  // Taken from the real install, so the digests and directories in the hand-written journal agree
  // with what is on disk.
  const Installed entry = read_mods_manifest(mods())->mods.at("radio");
  ASSERT_TRUE(write_mod_journal(mods(), {ModJournal::Job::remove, "radio", entry, {}, {}}));
  fs::remove(mods() / "radio.asi");
  fs::path stale = dir.write("Games/Core/mods/radio/.tmpStale1", "half");
  // Dated back so that the file is clearly a leftover and not one just being written.
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(5));

  {
    auto held = state.operation_lock->try_take(Operation::mods);
    ASSERT_TRUE(held);
    // The status still answers while the lock is held; it only skips the repair and the clearing.
    ASSERT_TRUE(mods_status(state, exe, context()));
    EXPECT_TRUE(fs::exists(mods() / kJournalName));
    EXPECT_TRUE(fs::exists(stale));
  }
  // The lock went with the block above, so this call may finish the removal: data.ini, the file
  // still left, goes, and then the record, as radio was its only mod.
  auto report = mods_status(state, exe, context());
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ((*report)["mods"][0]["state"], "notInstalled");
  EXPECT_FALSE(fs::exists(mods() / kJournalName));
  EXPECT_FALSE(fs::exists(mods() / "radio/data.ini"));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(mods() / kRecordName));
  EXPECT_NE(test::read_text(dir / "logs/launcher.log")
                .find("[launcher] The removal of radio was stopped half-way and has been finished"),
            std::string::npos);
}

}  // namespace
}  // namespace velmo::mods

#include "pcsetup/save_commands.hpp"

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "main/bridge.hpp"
#include "save_fixtures.hpp"
#include "settings/config_file.hpp"
#include "settings/config_json.hpp"

namespace velmo::pcsetup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

void write_config(const TempDir& dir, std::string_view prefix, std::string_view install_dir) {
  Config c;
  c.installDir = std::string(install_dir);
  dir.write("launcher/launcher-config.json", std::string(prefix) + *config_text_pretty(c));
}

TEST(SaveCommands, TheInstallFolderComesFromTheLaunchersOwnConfiguration) {
  TempDir dir;
  EXPECT_EQ(configured_install_dir(dir / "launcher"), std::nullopt);  // no file
  write_config(dir, "\xEF\xBB\xBF", (dir / "install").string());
  EXPECT_EQ(configured_install_dir(dir / "launcher"), dir / "install");
  write_config(dir, "", "");
  EXPECT_EQ(configured_install_dir(dir / "launcher"), std::nullopt);
  dir.write("launcher/launcher-config.json", "{ broken");
  EXPECT_EQ(configured_install_dir(dir / "launcher"), std::nullopt);
}

// One call through the bridge, its answer as a future.
std::future<Reply> call(Bridge& bridge, const std::string& name, Json args) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  EXPECT_TRUE(bridge.dispatch(name, std::move(args), nullptr, [promise](Reply r) { promise->set_value(std::move(r)); }));
  return future;
}

TEST(SaveCommands, FindSavesSearchesTheInstallFolderNamedWithAByteOrderMark) {
  TempDir dir;
  test::add_revision(dir, "install/old/data/7952987A/saves", "SARC1", 1, 1'000, u"Found");
  write_config(dir, "\xEF\xBB\xBF", (dir / "install").string());
  Bridge bridge{Launcher::create(dir / "launcher"), App{}};
  auto found = call(bridge, "find_saves", Json{{"dataDir", (dir / "core").string()}, {"gameDir", nullptr}, {"extra", nullptr}});
  ASSERT_EQ(found.wait_for(60s), std::future_status::ready);
  auto reply = found.get();
  ASSERT_TRUE(reply) << reply.error();
  bool listed = false;
  for (const auto& s : *reply) listed |= s.at("savesDir") == (dir / "install/old/data/7952987A/saves").string();
  EXPECT_TRUE(listed) << reply->dump();

  auto current = call(bridge, "current_save", Json{{"dataDir", (dir / "core").string()}});
  ASSERT_EQ(current.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(current.get()->dump(), R"({"slots":0,"newest":0,"title":null,"auto":false})");
  bridge.wait_idle();
}

TEST(SaveCommands, AnImportWaitsForTheSettingsWhileOtherCommandsAnswer) {
  TempDir dir;
  test::add_revision(dir, "old/7952987A/saves", "SARC1", 1, 1'000, u"Old");
  auto state = Launcher::create(dir / "launcher");
  Bridge bridge{state, App{}};
  bool poisoned = false;
  auto held = state.settings_lock->lock(poisoned);  // as a settings save in progress holds it

  auto imported = call(bridge, "import_saves", Json{{"source", (dir / "old").string()}, {"dataDir", (dir / "core").string()}});
  // The command thread is free meanwhile: a stop is answered at once.
  auto stopped = call(bridge, "stop_process", Json::object());
  ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(imported.wait_for(200ms), std::future_status::timeout);
  EXPECT_FALSE(fs::exists(dir / "core/7952987A/saves"));

  held = {};
  ASSERT_EQ(imported.wait_for(10s), std::future_status::ready);
  auto reply = imported.get();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "Imported 2 save files.");
  bridge.wait_idle();
}

// The running game writes its saves: an import under it would be overwritten by its next
// autosave. Any run of the core refuses it, with the folder left as it was; once the run has
// ended, an import cut short earlier is repaired before the new one, with a line in the log.
TEST(SaveCommands, AnImportIsRefusedWhileTheCoreRunsAndRepairsOneCutShort) {
  TempDir dir;
  test::add_revision(dir, "data/7952987A/saves", "SARC1", 1, 100, u"Mine", "mine");
  test::add_revision(dir, "src/7952987A/saves", "SARC1", 1, 100, u"Theirs", "theirs");
  auto state = Launcher::create(dir / "launcher");
  for (std::uint8_t kind : {0, 1, 2}) {
    ASSERT_TRUE(state.process->with([&](ProcessSlot& s) { s.kind = kind; }));
    auto r = import_saves(state, dir / "src", dir / "data");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Close the game first: it writes its saves while it runs.");
  }
  EXPECT_EQ(test::read_text(dir / "data/7952987A/saves/user/1/SARC1/v1/0"), "mine");
  ASSERT_TRUE(state.process->with([](ProcessSlot& s) { s.kind = 255; }));

  // A stop between the renames: the saves in use only as their backup, the copy staged.
  fs::rename(dir / "data/7952987A/saves", dir / "data/7952987A/saves-backup-5");
  fs::create_directories(dir / "data/7952987A/.tmpAbCdEf");
  dir.write("data/7952987A/launcher-saves-import.json", R"({"backup": "saves-backup-5", "staged": ".tmpAbCdEf"})");
  auto r = import_saves(state, dir / "src", dir / "data");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(test::read_text(dir / "data/7952987A/saves/user/1/SARC1/v1/0"), "theirs");
  EXPECT_FALSE(fs::exists(dir / "data/7952987A/.tmpAbCdEf"));
  EXPECT_FALSE(fs::exists(dir / "data/7952987A/launcher-saves-import.json"));
  // The saves put back were those in use, so the import kept them as its own backup.
  EXPECT_TRUE(r->find("Your previous Velmo saves were kept in") != std::string::npos) << *r;
  EXPECT_NE(test::read_text(dir / "launcher/logs/launcher.log")
                .find("[launcher] A saves import was stopped half-way: the saves in use were put back from "),
            std::string::npos);
}

}  // namespace
}  // namespace velmo::pcsetup

// The saves panel with the real back end: a save folder left in the player's documents is found,
// imported into the core's data folder, and the saves it replaces are kept beside it.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

// One slot with one revision: the game's data "0" and the title record "1" (header, UTF-16LE).
void seed_slot(const test::TempDir& home, const std::string& saves, const std::string& slot, std::string_view title) {
  std::string record(36, 'h');
  for (char c : title) record += std::string{c, '\0'};
  record += std::string(2, '\0');
  home.write(saves + "/user/1/" + slot + "/v1/0", slot);
  home.write(saves + "/user/1/" + slot + "/v1/1", record);
}

TEST(SavesPanel, AFoundSaveFolderIsImportedAndTheOldSavesAreKept) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  test::TempDir home;
  seed_slot(home, "data/7952987A/saves", "SARC1", "Mine");
  seed_slot(home, "Documents/Old Port/7952987A/saves", "SARC7", "Harbour");
  auto launcher = Launcher::start_set_up(home.path());
  auto& driver = launcher.driver();

  // A first start opens PC Setup by itself; the panel lists the folder once the search is done.
  // The search also walks the drives, where other tests' homes may lie: ours is told by its path.
  const std::string ours = (home.path() / "Documents" / "Old Port").string();
  const std::string entry =
      "[...document.querySelectorAll('[data-testid=saves-entry]')].find((e) => e.title.includes(arguments[0]))";
  auto listed = Launcher::poll([&]() -> std::optional<Json> {
    Json text = driver.execute("const e = " + entry + "; return e ? e.textContent : null;", Json::array({ours}));
    if (text.is_null()) {
      driver.execute("const t = document.getElementById('tab-setup'); if (t) t.click();");
      return std::nullopt;
    }
    return text;
  }, std::chrono::seconds(60));
  ASSERT_TRUE(listed.has_value()) << "the save folder was not listed";
  EXPECT_NE(listed->get<std::string>().find("Harbour"), std::string::npos) << listed->dump();

  driver.execute(entry + ".querySelector('input').click();"
                 "[...document.querySelectorAll('[data-testid=saves-panel] button')]"
                 "  .find((b) => b.textContent.trim() === 'Import').click();",
                 Json::array({ours}));
  auto result = Launcher::poll([&]() -> std::optional<Json> {
    Json text = driver.execute("const r = document.querySelector('[data-testid=saves-result]'); return r && r.textContent;");
    if (text.is_null()) return std::nullopt;
    return text;
  });
  ASSERT_TRUE(result.has_value()) << "the import never answered";
  EXPECT_NE(result->get<std::string>().find("Imported 2 save files."), std::string::npos) << result->dump();

  EXPECT_TRUE(fs::exists(home.path() / "data/7952987A/saves/user/1/SARC7/v1/1"));
  bool backup = false;
  for (const auto& e : fs::directory_iterator(home.path() / "data/7952987A")) {
    if (e.path().filename().string().starts_with("saves-backup-")) {
      backup = fs::exists(e.path() / "user/1/SARC1/v1/0");
    }
  }
  EXPECT_TRUE(backup) << "the replaced saves were not kept";
  // Searched again, the folder now holds exactly the saves in use.
  auto current = Launcher::poll([&]() -> std::optional<Json> {
    Json tag = driver.execute("const e = " + entry + "; return e && e.textContent.includes('current') || null;",
                              Json::array({ours}));
    if (tag.is_null()) return std::nullopt;
    return tag;
  });
  EXPECT_TRUE(current.has_value());
}

}  // namespace
}  // namespace velmo::e2e

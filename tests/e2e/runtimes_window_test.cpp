// Runtime packages in the real window with the real back end and the fake core: this build
// carries no pinned digests, so PC Setup says the packages are not available in this build, the
// installation at start skips them without a notice, and an install asked for by hand names
// what this build lacks.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/configured_home.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

TEST(RuntimesWindow, PackagesThisBuildHasNoDataForAreNotAvailableAndAreNeverInstalledQuietly) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  test::TempDir home;
  auto core = lay_out_configured_home(home.path());
  ::setenv("TAVERIN_SKIP_FILE_CHECK", "1", 1);
  auto launcher = Launcher::start_in(home.path());
  ::unsetenv("TAVERIN_SKIP_FILE_CHECK");

  // The first start opens PC Setup once the start-up work (the installation among it) is done.
  auto row = Launcher::poll([&]() -> std::optional<Json> {
    Json r = launcher.driver().execute(
        "const r = document.querySelector('[data-check=runtimes]');"
        "return r && localStorage.getItem('velmo.setupSeen') === '1'"
        "  ? { cls: r.className, detail: r.querySelector('.detail').textContent,"
        "      button: r.querySelector('.end button')?.textContent ?? null } : null;");
    if (r.is_null()) return std::nullopt;
    return r;
  });
  ASSERT_TRUE(row) << "the runtime files row never showed";
  EXPECT_NE(row->at("cls").get<std::string>().find("rec"), std::string::npos) << row->dump();
  EXPECT_TRUE(row->at("detail").get<std::string>().starts_with(
      "Not available in this build: Direct3D 12 Agility SDK 1.620.2, SDL3 3.4.20"))
      << row->at("detail");
  EXPECT_TRUE(row->at("button").is_null()) << "a player cannot act on it";

  // The installation at start ran and said nothing.
  auto status = launcher.invoke("runtime_status", {{"taverinExe", core.string()}});
  ASSERT_TRUE(status.at("ok").get<bool>());
  for (const auto& p : status.at("value")) EXPECT_EQ(p.at("status"), "Missing") << p.at("id");
  EXPECT_EQ(launcher.driver().execute("return document.querySelectorAll('.notice').length;"), 0)
      << launcher.driver().execute("return [...document.querySelectorAll('.notice')].map((n) => n.textContent).join(' | ');");

  auto by_hand = launcher.invoke("install_runtimes", {{"taverinExe", core.string()}, {"id", "agility"}});
  ASSERT_FALSE(by_hand.at("ok").get<bool>());
  EXPECT_EQ(by_hand.at("error"), "This build has no pinned digest for D3D12Core.dll");
}

}  // namespace
}  // namespace velmo::e2e

// The front end in the real window with the real back end: the frame after bootstrap, the
// configured language, a command answered through the page's facade, and the policy the page
// was delivered.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "main/app_context.hpp"
#include "main/build_settings.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

// Gives the digest in the form a policy's hash source uses. SHA-256 yields 32 bytes, so size is 32
// once EVP_Digest has run, and the base64 text is 44 characters long, ending in one '='.
std::string base64_sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  // The extra byte is for the NUL that EVP_EncodeBlock writes after its text: 4 * ((32 + 2) / 3) +
  // 1 = 45. The call returns 44, the length without the NUL, and the resize below cuts the string
  // to that.
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(size));
  out.resize(static_cast<size_t>(written));
  return out;
}

// Runs a launcher on a home folder of its own. A test first writes the configuration and starts
// the launcher with start(), then waits in wait_for_frame(), and only then uses the page through
// driver() or the back end through launcher_->invoke(). What the desktop would have opened is read
// back from the fake opener's calls.txt in bin_.
class FrontEnd : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves SetUp at once and keeps the test body from running, so neither the fake
    // opener nor a launcher is set up without a display.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
    // The desktop's opener is played by the fake one, which writes down what it was asked.
    test::install_fake("fake_opener", bin_.path(), "xdg-open");
    // Has to be in place before start(): a process gets its environment when it is launched, so a
    // later change of PATH would not lead the launcher to the fake xdg-open.
    path_.emplace(bin_.path());
  }

  // The launcher over a home folder whose configuration holds `config`.
  void start(const Json& config) {
    auto file = home_.path() / "config" / "app.velmo.launcher" / "launcher-config.json";
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // launcher started on the next line therefore finds the whole file.
    std::ofstream(file) << config.dump(2) << '\n';
    launcher_.emplace(Launcher::start_in(home_.path()));
  }

  WebDriver& driver() { return launcher_->driver(); }

  // The frame once its intro is over, or the start error view's text when start-up failed.
  void wait_for_frame() {
    // Null from the script means that neither view is there yet and keeps the poll going. The
    // error view is looked for first, so a failed start ends the wait at once with its text
    // instead of running into the time limit.
    auto shown = Launcher::poll([&]() -> std::optional<Json> {
      Json state = driver().execute(
          "const fail = document.querySelector('.boot .fail');"
          "if (fail) return { failed: fail.textContent };"
          "const win = document.querySelector('.win[data-testid=\"app-frame\"]');"
          "return win && !win.classList.contains('introing') ? { frame: true } : null;");
      if (state.is_null()) return std::nullopt;
      return state;
    });
    // Two checks keep two failures apart: nothing appeared in time, or the error view came up.
    // ASSERT returns from this method only, so the calling test is marked as failed but goes on to
    // its next line.
    ASSERT_TRUE(shown.has_value()) << "neither the frame nor the start error view appeared";
    ASSERT_TRUE(shown->contains("frame")) << "start-up failed: " << shown->dump();
  }

  // The first thing the fake opener was asked to open.
  std::optional<Json> first_opened() {
    return Launcher::poll([&]() -> std::optional<Json> {
      // Opened afresh on each round, because the file may not exist until the opener has run. A
      // missing or empty file makes getline fail and the poll goes on. Later lines are not read,
      // so a second opening would go unnoticed here.
      std::ifstream in(bin_.path() / "calls.txt");
      std::string line;
      if (std::getline(in, line) && !line.empty()) return line;
      return std::nullopt;
    });
  }

  // The fake core as taverin.exe, which packs its logs into its data folder and says where.
  struct ZippingCore {
    std::filesystem::path exe, data, archive;
  };
  // The paths in the result lie inside rig, so the caller must keep that folder alive for as long
  // as it uses them.
  static ZippingCore core_that_zips_its_logs(const test::TempDir& rig) {
    ZippingCore c{test::install_fake("fake_core", rig / "core", "taverin.exe"), rig / "core-data", {}};
    c.archive = c.data / "logs" / "taverin-logs.zip";
    std::filesystem::create_directories(c.data);
    // The fake's script lies beside its executable. On zip-logs it writes the archive with one
    // entry and then prints the line naming it, in that order, so the path is announced only once
    // the file has been written. Both steps use c.archive, which keeps the announced path and the
    // real one the same.
    rig.write("core/fake-core.json",
              Json{{"calls", {{{"when", {"zip-logs"}},
                               {"steps", {{{"zip", c.archive.string()}, {"entries", {{"taverin.log", "core\n"}}}},
                                          {{"out", "Logs zipped (1 file): " + c.archive.string()}}}}}}}}
                  .dump());
    return c;
  }

  // Members are destroyed in reverse order: the launcher goes first, then the PATH change, then
  // the two folders both rely on. Moving launcher_ above the folders would remove them while it
  // still exists.
  test::TempDir bin_;
  test::TempDir home_;
  std::optional<test::PathPrepend> path_;
  std::optional<Launcher> launcher_;
};

TEST_F(FrontEnd, TheFrameAppearsAfterBootstrapInTheConfiguredLanguage) {
  start({{"language", "fr"}});
  wait_for_frame();
  EXPECT_EQ(driver().execute("return document.documentElement.lang;"), "fr");
  // The labels are compared as one array, so their order and number count as well as their
  // wording.
  EXPECT_EQ(driver().execute(
                "return [...document.querySelectorAll('[role=tab] .lbl')].map((e) => e.textContent);"),
            Json::parse(R"(["Jouer","Benchmark","Mon PC","Paramètres","Mods","Console"])"));
  EXPECT_EQ(driver().execute("return localStorage.getItem('velmo.language');"), "fr");
  // no game folder was found on this machine: the chip asks for the set-up
  EXPECT_EQ(driver().execute("return document.querySelector('[data-testid=chip-text]').textContent;"),
            "Configuration requise");
}

TEST_F(FrontEnd, AnEmptyLanguageFollowsTheSystemAndTabsSwitchPages) {
  start({{"language", ""}});
  wait_for_frame();
  // With no language configured the result depends on the system's locale, so this holds only
  // where the launcher runs under one that leads to English.
  EXPECT_EQ(driver().execute("return document.documentElement.lang;"), "en");
  driver().execute("document.getElementById('tab-console').click();");
  // The page may change some time after the click has returned, so the new name is polled for
  // rather than read once.
  auto page = Launcher::poll([&]() -> std::optional<Json> {
    Json p = driver().execute("return document.querySelector('.win').dataset.page;");
    if (p == "console") return p;
    return std::nullopt;
  });
  EXPECT_TRUE(page.has_value());
}

TEST_F(FrontEnd, TheCommunityButtonIsShownOnlyWhenTheBuildHasTheLink) {
  start(Json::object());
  wait_for_frame();
  // What can be tested depends on the build: without an address the button must be missing and the
  // back end must refuse the link by name, with one the click must reach the opener.
  if (!is_set(kCommunityLink)) {
    EXPECT_EQ(driver().execute("return document.querySelectorAll('.top .discord').length;"), 0);
    // Asked for anyway, the link is refused with a sentence and nothing is opened.
    Json answer = launcher_->invoke("open_link", {{"name", "discord"}});
    EXPECT_EQ(answer, Json::parse(R"({"ok":false,"error":"This build has no address for the link )"
                                  R"(discord, so nothing was opened."})"));
    // The fake opener would have written this file had it been started, so its absence shows that
    // nothing was opened.
    EXPECT_FALSE(std::filesystem::exists(bin_.path() / "calls.txt"));
    return;
  }
  driver().execute("document.querySelector('.top .discord').click();");
  auto opened = first_opened();
  ASSERT_TRUE(opened.has_value()) << "the opener was never started";
  EXPECT_EQ(opened->get<std::string>(), kCommunityLink) << opened->dump();
  // The answer came back as success: no error notice.
  EXPECT_EQ(driver().execute("return document.querySelectorAll('.notice.error').length;"), 0);
}

TEST_F(FrontEnd, TheEndOfAShaderProfileRunReachesThePageAsANotice) {
  // A setup the back end accepts, with the fake core as taverin.exe.
  test::TempDir rig;
  auto core = test::install_fake("fake_core", rig / "core", "taverin.exe");
  rig.write("game/game_scarlett_master.exe", "game");
  std::filesystem::create_directories(rig / "data");
  ::setenv("TAVERIN_SKIP_FILE_CHECK", "1", 1);
  start(Json::object());
  ::unsetenv("TAVERIN_SKIP_FILE_CHECK");
  // The variable was set only around the launch. The launcher keeps the environment it was started
  // with, while later tests in this process do not inherit the setting.
  wait_for_frame();

  // The configuration is taken from the back end, changed in memory and sent along with the call,
  // so nothing has to be saved first and the fields not touched here keep valid values.
  Json config = launcher_->invoke("bootstrap").at("value").at("config");
  config["paths"]["gameDir"] = (rig / "game").string();
  config["paths"]["taverinExe"] = core.string();
  config["paths"]["dataDir"] = (rig / "data").string();
  config["paths"]["cacheDir"] = (rig / "cache").string();
  Json started = launcher_->invoke(
      "start_process", {{"config", config}, {"kind", "profile"}, {"changes", Json::object()}, {"diagnostic", false}});
  // Success here means only that the run was started. Its end reaches the page later, which is why
  // the notice is polled for.
  ASSERT_TRUE(started.at("ok").get<bool>()) << started.dump();

  // The page follows process-status through its facade and tells the player how it ended.
  auto notice = Launcher::poll([&]() -> std::optional<Json> {
    Json title = driver().execute(
        "const n = document.querySelector('[data-testid=notice-host] .notice .title');"
        "return n ? n.textContent : null;");
    if (title.is_null()) return std::nullopt;
    return title;
  });
  ASSERT_TRUE(notice.has_value()) << "no notice after the profile run";
  // The poll takes the first notice with a title, whatever it says. A run that ends badly
  // therefore fails here with the title it showed, not with a time-out.
  EXPECT_EQ(*notice, "NVIDIA Shader Profile finished");
}

TEST_F(FrontEnd, OpenLogsFolderOnTheConsoleCreatesTheFolderAndOpensIt) {
  start({{"language", "de"}});
  wait_for_frame();
  const auto logs = launcher_->data_folder() / "logs";
  // Removed after start-up, so that finding the folder at the end proves the button made it, even
  // if the launcher had already created it when it started.
  std::filesystem::remove_all(logs);
  driver().execute("document.getElementById('tab-console').click();");
  // Finding and clicking happen in one script, and the poll stops at its first true, so the button
  // is pressed exactly once, as soon as the page shows it. The label is German because the
  // configuration says "de".
  auto clicked = Launcher::poll([&]() -> std::optional<Json> {
    Json done = driver().execute(
        "const b = [...document.querySelectorAll('button')]"
        "  .find((e) => e.textContent.trim() === 'Protokollordner öffnen');"
        "if (!b) return null; b.click(); return true;");
    if (done.is_null()) return std::nullopt;
    return done;
  });
  ASSERT_TRUE(clicked.has_value()) << "the Console page shows no Open logs folder button";
  auto opened = first_opened();
  ASSERT_TRUE(opened.has_value()) << "the opener was never started";
  EXPECT_EQ(*opened, logs.string());
  EXPECT_TRUE(std::filesystem::is_directory(logs));
  EXPECT_EQ(driver().execute("return document.querySelectorAll('.notice.error').length;"), 0);
}

TEST_F(FrontEnd, TheLogArchiveAndTheFullCheckAnswerThePage) {
  test::TempDir rig;
  const auto [core, core_data, archive] = core_that_zips_its_logs(rig);
  start(Json::object());
  wait_for_frame();
  Json config = launcher_->invoke("bootstrap").at("value").at("config");
  config["paths"]["taverinExe"] = core.string();
  config["paths"]["dataDir"] = core_data.string();
  // The game folder is just the root of the rig: it exists but holds no game. The refusal expected
  // below comes from the build's own file list, not from what lies here.
  config["paths"]["gameDir"] = rig.path().string();

  Json saved = launcher_->invoke("save_logs", {{"config", config}, {"diagnostic", false}});
  ASSERT_TRUE(saved.at("ok").get<bool>()) << saved.dump();
  // The parentheses round the Json are needed: the preprocessor does not treat braces as grouping,
  // so the commas inside would split the macro's arguments. Comparing the whole object also makes
  // a warning of any kind fail the test.
  EXPECT_EQ(saved["value"], (Json{{"path", archive.string()}, {"warning", nullptr}}));
  auto opened = first_opened();
  ASSERT_TRUE(opened.has_value()) << "the archive was not shown";
  // The opener is given the folder that holds the archive, not the archive itself: for
  // core-data/logs/taverin-logs.zip that is core-data/logs.
  EXPECT_EQ(*opened, archive.parent_path().string());

  Json checked = launcher_->invoke("check_game_files", {{"config", config}});
  EXPECT_EQ(checked, (Json{{"ok", false},
                           {"error", "This build cannot check every game file yet: its list of the game's files "
                                     "lacks sizes or SHA-256 digests, and the check needs a list made from the "
                                     "game package."}}));
}

TEST_F(FrontEnd, PcSetupExportsTheLogsAndSaysWhyTheFullCheckCannotRun) {
  test::TempDir rig;
  const auto [core, core_data, archive] = core_that_zips_its_logs(rig);
  // The paths go into the stored configuration before the start, because here the page's own
  // buttons make the calls and the test has no request in which to pass them.
  start({{"language", "de"},
         {"paths", {{"taverinExe", core.string()}, {"dataDir", core_data.string()}, {"gameDir", rig.path().string()}}}});
  wait_for_frame();
  driver().execute("document.getElementById('tab-setup').click();");
  // Waits for an enabled button whose text begins with the given label, then presses it once. A
  // button that is still disabled counts as not there yet, and text after the label does not
  // matter.
  auto press = [&](const std::string& text) {
    return Launcher::poll([&]() -> std::optional<Json> {
      Json done = driver().execute(
          "const b = [...document.querySelectorAll('[data-testid=setup-page] button')]"
          "  .find((e) => e.textContent.trim().startsWith(arguments[0]) && !e.disabled);"
          "if (!b) return null; b.click(); return true;",
          Json::array({text}));
      if (done.is_null()) return std::nullopt;
      return done;
    });
  };

  ASSERT_TRUE(press("Protokolle exportieren").has_value()) << "PC Setup shows no Export logs button";
  auto opened = first_opened();
  ASSERT_TRUE(opened.has_value()) << "the archive was not shown";
  EXPECT_EQ(*opened, archive.parent_path().string());
  // The core's archive is there before the launcher adds its own files, so its existence proves
  // nothing yet. A zip stores entry names uncompressed, so searching the raw bytes is enough. A
  // missing file reads as an empty string and is polled on.
  auto archived = Launcher::poll([&]() -> std::optional<Json> {
    std::ifstream in(archive, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find("launcher/info.txt") == std::string::npos) return std::nullopt;
    return true;
  });
  EXPECT_TRUE(archived.has_value()) << "the launcher's files were not added to the core's archive";

  ASSERT_TRUE(press("Alle Dateien prüfen").has_value()) << "the game-files panel shows no check button";
  // The selector includes the failed class, so a text shown while the check is still under way is
  // not taken for the result.
  auto status = Launcher::poll([&]() -> std::optional<Json> {
    Json text = driver().execute(
        "const s = document.querySelector('[data-testid=game-files-status].failed');"
        "return s ? s.textContent : null;");
    if (text.is_null()) return std::nullopt;
    return text;
  });
  ASSERT_TRUE(status.has_value()) << "the panel never showed its failed state";
  // The same refusal that check_game_files gives in English when called directly, here as the page
  // shows it in German.
  EXPECT_EQ(*status,
            "Diese Version kann noch nicht alle Spieldateien prüfen: Ihrer Liste der Spieldateien fehlen "
            "Größen oder SHA-256-Prüfsummen, und die Prüfung braucht eine Liste, die aus dem Spielpaket "
            "erstellt wurde.");
}

TEST_F(FrontEnd, TheCloseButtonEndsTheLauncher) {
  start(Json::object());
  wait_for_frame();
  // The press comes after this script has answered.
  EXPECT_TRUE(launcher_->closes_by(
      "setTimeout(() => document.querySelector('.wc button.x').click(), 50);"))
      << "the window is still open";
}

TEST_F(FrontEnd, ThePolicyThePageReceivedNamesTheHashOfTheScriptItLoads) {
  start(Json::object());
  wait_for_frame();
  // The attribute is read as written in the page. The src property would give the address resolved
  // to a full URL, which would not match an asset's path.
  std::string src = driver().execute(
      "return document.querySelector('script[type=module]').getAttribute('src');").get<std::string>();
  auto assets = embedded_assets();
  auto script = std::find_if(assets.begin(), assets.end(), [&](const EmbeddedAsset& a) { return a.path == src; });
  // Must stop the test when nothing is found, since script is dereferenced further down for its
  // bytes.
  ASSERT_NE(script, assets.end()) << src << " is not among the embedded assets";

  // The page cannot read its own response headers; a refused inline script reports the policy
  // exactly as the window received it.
  Json violation = driver().execute_async(
      "const done = arguments[0];"
      "document.addEventListener('securitypolicyviolation', (e) => done({"
      "  policy: e.originalPolicy, directive: e.effectiveDirective, ran: window.__inline === 1 }),"
      "  { once: true });"
      "const s = document.createElement('script'); s.textContent = 'window.__inline = 1;';"
      "document.head.appendChild(s);");
  ASSERT_TRUE(violation.is_object()) << violation.dump();
  // CSP 3 browsers name the element form of the directive the policy's script-src stands for.
  EXPECT_TRUE(violation.at("directive").get<std::string>().starts_with("script-src")) << violation.dump();
  // An inline script that is allowed runs as soon as it is inserted, before the event is handled.
  // A policy that only reports would send the same event and still run it, so this shows that the
  // script was really blocked.
  EXPECT_EQ(violation.at("ran"), false);
  const std::string policy = violation.at("policy").get<std::string>();

  std::smatch directive;
  // Matches the directive only at the start or after a semicolon, and the space after the name
  // keeps script-src-elem out. From "default-src 'self'; script-src 'self' 'sha256-X'; style-src
  // 'self'" it captures "'self' 'sha256-X'". The match points into policy, which therefore has to
  // be a named string.
  ASSERT_TRUE(std::regex_search(policy, directive, std::regex("(?:^|; *)script-src ([^;]*)"))) << policy;
  const std::string sources = directive[1];
  EXPECT_NE(sources.find("'self'"), std::string::npos) << policy;
  // The hash is worked out here from the embedded bytes, so a script changed without its policy,
  // or the reverse, fails the test.
  EXPECT_NE(sources.find("'sha256-" + base64_sha256(script->bytes) + "'"), std::string::npos) << policy;
  const std::regex hash_source("'sha256-");
  // The iterators keep a pointer to the regex and positions in sources, so both have to be named
  // objects that outlive the count.
  auto hashes = std::distance(std::sregex_iterator(sources.begin(), sources.end(), hash_source),
                              std::sregex_iterator());
  // Exactly one, so a hash left over from another script, which would let that script run too, is
  // caught.
  EXPECT_EQ(hashes, 1) << policy;
  // The configured directives arrive too, as configured.
  for (const char* configured : {"default-src 'self'", "style-src 'self' 'unsafe-inline'",
                                  "connect-src 'self' ipc: http://ipc.localhost",
                                  "media-src 'self' blob:"}) {
    // A plain substring search: the order of the directives is free, and more sources may follow
    // the ones named.
    EXPECT_NE(policy.find(configured), std::string::npos) << configured << " missing from " << policy;
  }
}

}  // namespace
}  // namespace velmo::e2e

// The update control in the real window with the real back end. Every launcher these tests start
// reaches the network only through a proxy that refuses it, so a check the player asks for fails,
// and the notice says why in the page's own words.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iterator>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "main/build_settings.hpp"
#include "main/release_hosts.hpp"
#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace velmo::e2e {
namespace {

namespace fs = std::filesystem;

struct Language {
  const char* code;
  const char* title;
  const char* unreachable;
  const char* no_source;  // the back end's sentence in the page's language; English is its own
};

constexpr Language kLanguages[] = {
    {"en", "Could not check for updates",
     "GitHub, where Velmo's versions are published, cannot be reached. Nothing was installed. "
     "Check your connection and try again later.",
     nullptr},
    {"de", "Suche nach Updates fehlgeschlagen",
     "GitHub, wo Velmos Versionen veröffentlicht werden, ist nicht erreichbar. Es wurde nichts installiert. "
     "Prüfe deine Verbindung und versuche es später erneut.",
     "In diesem Build ist keine Release-Quelle festgelegt, daher kann er nicht nach Launcher-Updates suchen oder "
     "sie herunterladen."},
};

class UpdateControl : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/test.sh)";
  }

  void start(const std::string& language) {
    launcher_.emplace(Launcher::start_set_up(home_.path(), {{"language", language}, {"shortcutsAsked", true}}));
    ASSERT_TRUE(launcher_->wait_for_frame()) << "the frame never appeared";
  }

  WebDriver& driver() { return launcher_->driver(); }

  // The version button once the start-up check has settled, as {text, disabled}.
  std::optional<Json> settled_button() {
    return Launcher::poll([&]() -> std::optional<Json> {
      Json b = driver().execute(
          "const b = document.querySelector('[data-testid=version-button]');"
          "return b && !b.disabled ? b.textContent.trim() : null;");
      if (b.is_null()) return std::nullopt;
      return b;
    });
  }

  // The body of the error notice titled `title`, once it shows.
  std::optional<Json> notice_body(const std::string& title) {
    return Launcher::poll([&]() -> std::optional<Json> {
      Json body = driver().execute(
          "const n = [...document.querySelectorAll('.notice.error')]"
          "  .find((e) => e.querySelector('.title').textContent === arguments[0]);"
          "return n ? n.querySelector('.body').textContent : null;",
          Json::array({title}));
      if (body.is_null()) return std::nullopt;
      return body;
    });
  }

  void keep_screenshot(const std::string& name) {
    auto dir = fs::path(VELMO_BUILD_DIR) / "test-artefacts" / "update";
    fs::create_directories(dir);
    EXPECT_TRUE(keep_display_picture(driver(), dir / name)) << "no picture " << name;
  }

  test::TempDir home_;
  std::optional<Launcher> launcher_;
};

// A build with a release source asks the code-hosting service and meets the refusing proxy: the
// page's unreachable text. A build without one (the default) asks nothing and says so in the
// back end's one sentence, in the page's language.
TEST_F(UpdateControl, AManualCheckFailsAndTheNoticeSaysWhy) {
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.code);
    start(language.code);
    auto button = settled_button();
    ASSERT_TRUE(button.has_value()) << "the version button never settled";
    EXPECT_EQ(*button, std::string("v") + VELMO_VERSION);
    EXPECT_EQ(driver().execute("return document.querySelectorAll('.notice').length;"), 0)
        << "the start-up check stays quiet";

    driver().execute("document.querySelector('[data-testid=version-button]').click();");
    auto body = notice_body(language.title);
    ASSERT_TRUE(body.has_value()) << "no notice after the manual check";
    if (is_set(kReleaseRepository)) {
      EXPECT_EQ(*body, language.unreachable);
    } else {
      EXPECT_EQ(*body, std::string(language.no_source ? language.no_source : kNoReleaseSource));
    }
    EXPECT_EQ(settled_button(), Json(std::string("v") + VELMO_VERSION));
    keep_screenshot(fmt::format("check-failed-{}.png", language.code));
    launcher_.reset();
  }
}

// What keeps the check above from leaving the machine in a build with a release source.
TEST_F(UpdateControl, TheLauncherReachesTheNetworkOnlyThroughAProxyThatRefuses) {
  start("en");
  std::optional<std::string> proxy;
  for (int pid : driver().children()) {
    std::error_code ec;
    auto exe = fs::read_symlink(fmt::format("/proc/{}/exe", pid), ec);
    if (ec || exe.filename() != launcher_binary().filename()) continue;
    std::ifstream in(fmt::format("/proc/{}/environ", pid), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\0', at);
      std::string entry = all.substr(at, end - at);
      if (entry.starts_with("HTTPS_PROXY=")) proxy = entry.substr(12);
      EXPECT_FALSE(entry.starts_with("NO_PROXY=") || entry.starts_with("no_proxy=")) << entry;
      at = end == std::string::npos ? all.size() : end + 1;
    }
  }
  ASSERT_TRUE(proxy.has_value()) << "the launcher runs without HTTPS_PROXY";
  ASSERT_TRUE(proxy->starts_with("http://127.0.0.1:")) << *proxy;
  const int port = std::stoi(proxy->substr(17));

  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int error = errno;
  ::close(fd);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(error, ECONNREFUSED);
}

}  // namespace
}  // namespace velmo::e2e

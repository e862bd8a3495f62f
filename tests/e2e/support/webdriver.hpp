// End-to-end tests drive the real launcher in a real window: Debian's WebKitWebDriver starts it
// with `--automation` and this small client speaks the WebDriver protocol to it.
//
//   auto launcher = velmo::e2e::Launcher::start();          // isolated data folder
//   EXPECT_EQ(launcher.driver().title(), "Velmo");
//   auto answer = launcher.invoke("hardware_info");         // through window.velmoShell
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace velmo::e2e {

using Json = nlohmann::json;

// A failed WebDriver call: the HTTP status and the driver's error and message.
struct WebDriverError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// One WebKitWebDriver process and at most one session on it.
class WebDriver {
 public:
  // Starts the driver on a free loopback port with these environment changes (inherited by the
  // browser it launches) and waits until it answers.
  static std::unique_ptr<WebDriver> start(const std::vector<platform::EnvChange>& env);
  ~WebDriver();

  // Opens a session whose browser is `binary` started with `args`; throws when the driver has
  // not answered within `timeout` (it waits without end for a browser that refuses automation).
  void new_session(const std::filesystem::path& binary, const std::vector<std::string>& args,
                   std::chrono::seconds timeout = std::chrono::seconds(90));
  void delete_session();
  bool has_session() const { return !session_.empty(); }

  std::string title();
  std::string current_url();
  Rect window_rect();
  Rect set_window_rect(std::optional<int> width, std::optional<int> height);
  // Runs a function body in the page; `arguments` holds args.
  Json execute(const std::string& body, const Json& args = Json::array());
  // The body ends by calling the last argument (the callback) with its result.
  Json execute_async(const std::string& body, const Json& args = Json::array());
  std::string screenshot_png();
  // Clicks the first element `css` selects with the X server's own pointer: unlike a click from a
  // script or the driver's synthetic one, it is the player's gesture, which the clipboard asks
  // for. False when the element shows no point of its own to click.
  bool press(const std::string& css);
  // The picture of the first element `css` selects, as the page draws it.
  std::string element_screenshot_png(const std::string& css);

  // Any command of the protocol: method, path below /session/{id}, body.
  Json session_call(const std::string& method, const std::string& path, const Json& body);

  // The end of what the driver and the browser it started wrote, for failure messages.
  std::string log_tail() const;
  // The processes the driver started (the browser), while they run.
  std::vector<int> children() const;

 private:
  WebDriver() = default;
  static std::unique_ptr<WebDriver> start_once(const std::vector<platform::EnvChange>& env);
  Json call(const std::string& method, const std::string& path, const Json* body,
            std::chrono::seconds timeout = std::chrono::seconds(90));

  platform::Child process_;
  // Shared with the threads that read the driver's output: a process the driver started may
  // keep the pipes open after the driver has gone, so the readers are never waited for.
  struct Log {
    std::mutex mutex;
    std::string text;
  };
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  int port_ = 0;
  std::string session_;
};

// What the display shows, as a player sees it, written as a picture to `file` once the window
// has had `settle` to draw what the page now holds: the driver's own screenshot leaves out the
// layers the page composited apart (a view transition's, a veil's). False when none was taken.
bool keep_display_picture(WebDriver& driver, const std::filesystem::path& file,
                          std::chrono::milliseconds settle = std::chrono::milliseconds(1000));

// Gives this test process an X server of its own (started once) and names it in DISPLAY, so that
// a picture of the display shows this test's window alone and pointer moves reach only it. Every
// launcher start calls it.
void use_own_display();

// The parent of a running process, from /proc; nothing once it has gone.
std::optional<int> parent_pid(int pid);

// The built launcher (target velmo).
std::filesystem::path launcher_binary();

// The launcher started in a window under automation, with its own data folder
// (XDG_CONFIG_HOME and HOME point into a fresh temporary folder).
class Launcher {
 public:
  static Launcher start();
  // The same in a home folder of the caller's, which is kept: a later start sees what this one
  // left there.
  static Launcher start_in(const std::filesystem::path& home);
  // The same for a copy of the launcher elsewhere, with arguments after `--automation`.
  static Launcher start_in(const std::filesystem::path& home, const std::filesystem::path& binary,
                           const std::vector<std::string>& args);
  // The same with the game folder, the core (the fake core) and the data folder in place in
  // `home` (game/, core/, data/), so that it starts past the first-run form; `extra` is merged
  // over the configuration it writes.
  // With `beside_core` the launcher runs from a copy in the core's folder.
  static Launcher start_set_up(const std::filesystem::path& home, const Json& extra = Json::object(),
                               bool beside_core = false);
  Launcher(Launcher&&) noexcept;
  ~Launcher();

  WebDriver& driver() { return *driver_; }
  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path data_folder() const { return home_ / "config" / "app.velmo.launcher"; }

  // window.velmoShell.invoke(name, args): {"ok": true, "value": …} or {"ok": false, "error": …}.
  Json invoke(const std::string& name, const Json& args = Json::object());
  // Waits until the page has the shell's bridge, or throws.
  void wait_for_page();
  // Waits until the frame has settled: the intro over, no page switch running, and a first
  // start's opening of PC Setup made (or the first-run form shown, which opens it later);
  // false when it never does.
  bool wait_for_frame();
  // Runs `script`, which closes the window, and waits until the driver no longer reaches it
  // (the launcher has ended and its session with it); false while the window stays open.
  bool closes_by(const std::string& script);

  // Polls `probe` until it gives a value or the deadline passes (for outside processes and the
  // window's own event loop, which no test clock can drive). The deadline only bounds a wait
  // that has gone wrong: a loaded machine can take many seconds over what an idle one does.
  static std::optional<Json> poll(const std::function<std::optional<Json>()>& probe,
                                  std::chrono::milliseconds deadline = std::chrono::seconds(60),
                                  std::chrono::milliseconds interval = std::chrono::milliseconds(50));

 private:
  Launcher() = default;
  std::filesystem::path home_;
  std::unique_ptr<test::TempDir> own_home_;  // only for start()
  std::unique_ptr<WebDriver> driver_;
};

}  // namespace velmo::e2e

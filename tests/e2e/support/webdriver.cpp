/*
 * Drives a real launcher window through WebKitWebDriver, spoken to over HTTP on the loopback
 * interface, and supplies what such a run needs: ports, a captured log and an X server.
 * Launcher::start_in prepares the display and folders, starts a driver, opens a session whose
 * browser is the launcher binary, and waits until the page offers window.velmoShell. Page work
 * then passes through session_call, call and http, where a failed request or a status other than
 * 200 becomes a WebDriverError. Session calls depend on the id that new_session stores and
 * delete_session clears. Detached threads gather the output of driver and browser in a log guarded
 * by a mutex, and error texts quote its tail.
 */
#include "support/webdriver.hpp"

#include "support/configured_home.hpp"
#include "support/fake_programs.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <chrono>
#include <iostream>
#include <thread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo::e2e {
namespace {

// Binding to port 0 lets the kernel choose an unused port, and getsockname reads back which one.
// The socket is closed again before the driver binds the port, so the number is a likely choice
// and not a reservation; WebDriver::start checks afterwards who got it.
int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no socket for a free port");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// A loopback port that refuses every connection for the life of the tests: bound, never
// listened on, so no other process can take it and serve there.
int closed_loopback_port() {
  // The static makes one socket serve the whole process, however many launchers start. If the
  // initialiser throws, the variable stays unset and the next call tries again.
  static const int port = [] {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("no socket for a closed port");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(fd);
      throw std::runtime_error("no closed loopback port");
    }
    return static_cast<int>(ntohs(addr.sin_port));  // the socket stays open on purpose
  }();
  return port;
}

// Whether the process itself listens on the loopback port. The port was free when picked, but
// another test's driver may have taken it meanwhile; then that one would answer for ours.
bool listens_on(std::uint32_t pid, int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  const std::string local = fmt::format("0100007F:{:04X}", port);
  std::string inode;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, node;
    // Both queue sizes form one word joined by a colon, and so do the timer's two values, which
    // makes the inode the tenth word.
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> node;
    if (address == local && state == "0A") inode = node;  // 0A: listening
  }
  if (inode.empty()) return false;
  std::error_code ec;
  // An open socket appears here as a link reading socket:[inode], so a match proves that this very
  // process holds the listener. A folder that cannot be opened gives an empty loop, and a
  // descriptor closed meanwhile gives an empty path; neither matches.
  for (const auto& fd : std::filesystem::directory_iterator(fmt::format("/proc/{}/fd", pid), ec)) {
    if (std::filesystem::read_symlink(fd.path(), ec) == "socket:[" + inode + "]") return true;
  }
  return false;
}

// curl may deliver a body in several pieces, hence the append. Returning anything but the full
// byte count would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// An HTTP error such as 404 still counts as an answer: status is set and error stays empty. When
// error is set, status stays 0.
struct HttpAnswer {
  long status = 0;
  std::string body;
  std::string error;  // set when no answer came at all
};

// Sends one request on a handle of its own. A null body sends none; otherwise the string must
// outlive the call, because curl keeps only the pointer given as CURLOPT_POSTFIELDS.
HttpAnswer http(const std::string& method, const std::string& url, const std::string* body,
                long timeout_s) {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_s);
  // The star turns proxies off for every host, so a proxy set in the test's environment cannot
  // catch requests meant for the local driver.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  }
  CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    answer.error = curl_easy_strerror(rc);
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

// Four characters become three bytes, and EVP_DecodeBlock counts padding as zero bytes, which must
// be cut off. "TWE=" gets a buffer of 6, decodes to 3 bytes, and loses one for its single '=',
// leaving "Ma".
std::string base64_decode(const std::string& text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) throw std::runtime_error("the screenshot is not Base64");
  size_t padding = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace

// Gives back a driver proven to own its port, after at most five tries. An answer to /status is
// not proof enough, since a stranger's driver on the same port would give it too. A driver that
// fails the check is destroyed at the end of its pass, which ends its process. What start_once
// throws is not retried.
std::unique_ptr<WebDriver> WebDriver::start(const std::vector<platform::EnvChange>& env) {
  // Tests start drivers side by side: a port taken between picking and binding is tried again.
  for (int attempt = 1;; ++attempt) {
    auto d = start_once(env);
    if (listens_on(d->process_.id(), d->port_)) return d;
    if (attempt == 5) {
      throw std::runtime_error("WebKitWebDriver never listened on a port of its own:\n" + d->log_tail());
    }
  }
}

std::unique_ptr<WebDriver> WebDriver::start_once(const std::vector<platform::EnvChange>& env) {
  std::unique_ptr<WebDriver> d(new WebDriver());
  d->port_ = free_loopback_port();
  platform::ChildSpec spec;
  spec.program = "WebKitWebDriver";
  spec.args = {fmt::format("--port={}", d->port_), "--host=127.0.0.1"};
  spec.env = env;
  int code = 0;
  std::string text;
  if (!platform::Child::spawn(spec, d->process_, code, text)) {
    throw std::runtime_error("WebKitWebDriver could not start (install webkit2gtk-driver): " + text);
  }
  // The browser inherits the driver's output: both go to the log, read as they come so that
  // neither ever blocks on a full pipe.
  platform::PipeReader pipes[] = {d->process_.take_stdout(), d->process_.take_stderr()};
  for (auto& pipe : pipes) {
    // The thread owns its pipe and has its own copy of the log pointer, so it never touches the
    // WebDriver object, which may be gone while it still reads. It ends when the pipe reports end
    // or error.
    std::thread([log = d->log_, pipe = std::move(pipe)]() mutable {
      std::byte buffer[4096];
      for (;;) {
        auto n = pipe.read(buffer);
        if (n <= 0) return;
        // Locked only after the read: holding the mutex while waiting for output would block
        // log_tail.
        std::lock_guard lock(log->mutex);
        log->text.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
      }
    }).detach();
  }
  auto ready = Launcher::poll([&]() -> std::optional<Json> {
    auto a = http("GET", fmt::format("http://127.0.0.1:{}/status", d->port_), nullptr, 2);
    // A refused connection or another status means "not up yet" and is asked again. The limit of 2
    // seconds keeps one stuck request from using up the whole wait.
    if (!a.error.empty() || a.status != 200) return std::nullopt;
    return Json::parse(a.body, nullptr, false);
  });
  if (!ready) throw std::runtime_error("WebKitWebDriver did not answer on its port:\n" + d->log_tail());
  return d;
}

std::string WebDriver::log_tail() const {
  // The reader threads may be appending at this moment, so the copy is made under the lock.
  std::lock_guard lock(log_->mutex);
  constexpr size_t kTail = 4000;
  const std::string& text = log_->text;
  return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}

// Finds direct children only, not their descendants. Names in /proc that are not numbers turn into
// 0 and are passed over; a process that ends during the scan has no parent to compare and is left
// out.
std::vector<int> WebDriver::children() const {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    int pid = std::atoi(entry.path().filename().c_str());
    if (pid > 0 && parent_pid(pid) == static_cast<int>(process_.id())) out.push_back(pid);
  }
  return out;
}

// The session is deleted first, while the driver can still answer. Errors are swallowed because a
// destructor must not throw, and the process is ended and waited for in either case.
WebDriver::~WebDriver() {
  if (!session_.empty()) {
    try {
      delete_session();
    } catch (...) {
    }
  }
  process_.terminate();
  process_.wait();
}

// Unwraps the "value" member in which the protocol puts each result: {"value": "Velmo"} comes back
// as "Velmo". A successful reply without it gives a null Json.
Json WebDriver::call(const std::string& method, const std::string& path, const Json* body,
                     std::chrono::seconds timeout) {
  std::string text = body ? body->dump() : std::string();
  auto a = http(method, fmt::format("http://127.0.0.1:{}{}", port_, path), body ? &text : nullptr,
                static_cast<long>(timeout.count()));
  if (!a.error.empty()) throw WebDriverError(fmt::format("{} {}: {}", method, path, a.error));
  // Parsing without exceptions lets a body that is not JSON reach the error text below as it came.
  Json reply = Json::parse(a.body, nullptr, false);
  if (a.status != 200) {
    std::string error = reply.is_object() && reply.contains("value") ? reply["value"].dump() : a.body;
    throw WebDriverError(fmt::format("{} {}: HTTP {}: {}", method, path, a.status, error));
  }
  return reply.is_object() && reply.contains("value") ? reply["value"] : Json();
}

// The driver launches the given binary as its browser. The session id is stored only on success.
// On failure the log tail is added to the message, and Launcher::start_in relies on that: it
// searches the message for words that stand in the log.
void WebDriver::new_session(const std::filesystem::path& binary,
                            const std::vector<std::string>& args, std::chrono::seconds timeout) {
  Json caps = {{"capabilities",
                {{"alwaysMatch",
                  {{"webkitgtk:browserOptions", {{"binary", binary.string()}, {"args", args}}}}}}}};
  try {
    Json value = call("POST", "/session", &caps, timeout);
    session_ = value.at("sessionId").get<std::string>();
  } catch (const WebDriverError& e) {
    throw WebDriverError(std::string(e.what()) + "\nwhat the driver and the browser wrote:\n" +
                         log_tail());
  }
}

void WebDriver::delete_session() {
  // The id is cleared before the request, so that if the request throws, the destructor does not
  // try the same session again.
  std::string id = std::move(session_);
  session_.clear();
  call("DELETE", "/session/" + id, nullptr);
}

// Only POST sends the body; the empty one that GET callers pass is ignored. The path is appended
// to the session's own, so it must begin with a slash.
Json WebDriver::session_call(const std::string& method, const std::string& path, const Json& body) {
  if (session_.empty()) throw WebDriverError("no session");
  bool has_body = method == "POST";
  return call(method, "/session/" + session_ + path, has_body ? &body : nullptr);
}

std::string WebDriver::title() { return session_call("GET", "/title", {}).get<std::string>(); }
std::string WebDriver::current_url() { return session_call("GET", "/url", {}).get<std::string>(); }

Rect WebDriver::window_rect() {
  Json r = session_call("GET", "/window/rect", {});
  return {r.at("x").get<int>(), r.at("y").get<int>(), r.at("width").get<int>(),
          r.at("height").get<int>()};
}

// A size not given is left out of the request rather than sent as zero. The result is the
// rectangle the driver reports back, which need not equal the one asked for.
Rect WebDriver::set_window_rect(std::optional<int> width, std::optional<int> height) {
  Json body = Json::object();
  if (width) body["width"] = *width;
  if (height) body["height"] = *height;
  Json r = session_call("POST", "/window/rect", body);
  return {r.at("x").get<int>(), r.at("y").get<int>(), r.at("width").get<int>(),
          r.at("height").get<int>()};
}

// The text is a function body: it needs a return to answer anything, and finds args, which must be
// an array, as arguments[0] onwards.
Json WebDriver::execute(const std::string& body, const Json& args) {
  return session_call("POST", "/execute/sync", {{"script", body}, {"args", args}});
}

// The driver adds a callback behind the given arguments, and the script answers by calling it; its
// return value is not used. With one argument passed, the callback is arguments[1].
Json WebDriver::execute_async(const std::string& body, const Json& args) {
  return session_call("POST", "/execute/async", {{"script", body}, {"args", args}});
}

std::string WebDriver::screenshot_png() {
  return base64_decode(session_call("GET", "/screenshot", {}).get<std::string>());
}

namespace {

// A selector that matches nothing gets an error status from the driver, so this throws instead of
// giving an empty id.
std::string element_id(WebDriver& driver, const std::string& css) {
  Json found = driver.session_call("POST", "/element", {{"using", "css selector"}, {"value", css}});
  // The protocol names an element reference by this fixed key.
  return found.at("element-6066-11e4-a52e-4f735466cecf").get<std::string>();
}

}  // namespace

// Clicks with the X pointer through xdotool rather than with a script's click(). Gives false when
// no fitting point turns up within 30 seconds or xdotool fails.
bool WebDriver::press(const std::string& css) {
  // The centre of the element in the window's pixels, checked against what the page finds
  // there (the frame may be zoomed, which the client rectangle does not show). Asked again
  // while something else stands there: a page change or a scroll may not have settled yet.
  Json at;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    // An array means a point was found, a string says why not. For left 100, width 40 and zoom 1.5
    // the script tries x = 120 first and then 180, and takes the first point where the page finds
    // the element or something inside it.
    at = execute(
        "const e = document.querySelector(arguments[0]); if (!e) return 'no element';"
        "e.scrollIntoView({ block: 'center' });"
        "const r = e.getBoundingClientRect();"
        "const zoom = Number(getComputedStyle(document.querySelector('.win') ?? e).zoom) || 1;"
        "for (const z of [1, zoom]) {"
        "  const x = (r.left + r.width / 2) * z, y = (r.top + r.height / 2) * z;"
        "  const hit = document.elementFromPoint(x, y);"
        "  if (hit && (hit === e || e.contains(hit))) return [Math.round(x), Math.round(y)];"
        "}"
        "const over = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
        "return over ? over.outerHTML.slice(0, 200) : 'nothing at ' + JSON.stringify(r);",
        Json::array({css}));
    if (at.is_array()) break;
  }
  if (!at.is_array()) {
    std::cerr << "nothing to press at " << css << ": " << at.dump() << '\n';
    return false;
  }
  // The point is relative to the page, while xdotool wants display coordinates: with the window at
  // x = 50, a point at 180 is pressed at 230. This needs the page to begin at the window's top
  // left corner.
  const Rect window = window_rect();
  return platform::run_capture("xdotool", {"mousemove", std::to_string(window.x + at[0].get<int>()),
                                           std::to_string(window.y + at[1].get<int>()), "click", "1"})
      .has_value();
}

std::string WebDriver::element_screenshot_png(const std::string& css) {
  return base64_decode(session_call("GET", "/element/" + element_id(*this, css) + "/screenshot", {}).get<std::string>());
}

// Waits inside the page for the settle time and then two animation frames, so that pending changes
// can be drawn, before taking a picture of the root window, that is, the whole display.
bool keep_display_picture(WebDriver& driver, const std::filesystem::path& file,
                          std::chrono::milliseconds settle) {
  driver.execute_async(
      "setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(arguments[1])), arguments[0]);",
      Json::array({settle.count()}));
  platform::ChildSpec spec;
  spec.program = "import";
  spec.args = {"-window", "root", file.string()};
  spec.capture_output = false;
  auto ended = platform::run_to_end(spec);
  return ended && ended->code == 0;
}

// The name may hold brackets too, so the last closing one counts: "42 (my (x) app) S 7" gives
// state S and parent 7. A process that is gone leaves the text empty, and the answer is nothing.
std::optional<int> parent_pid(int pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in brackets may hold blanks: the fields after it are state, then parent.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  int parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  return parent;
}

// ---- The display

namespace {

// An X server of this test process's own, ended with it.
class OwnDisplay {
 public:
  // Xvfb picks a free display itself and reports its number through the pipe. The parent closes
  // its copy of the writing end after the fork, so a server that dies shows as end of file at once
  // instead of using up the wait.
  OwnDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("no pipe for the X server");
    pid_t parent = ::getpid();
    const std::string fd = std::to_string(fds[1]);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("the X server could not be started");
    if (pid_ == 0) {
      ::close(fds[0]);
      // A test that crashes takes its server with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // The signal set above covers only a parent that dies from now on. One that died before it
      // was set shows as a changed parent id.
      if (::getppid() != parent) ::_exit(1);
      // It names every display number it finds taken on its way to a free one.
      int quiet = ::open("/dev/null", O_WRONLY);
      if (quiet >= 0) ::dup2(quiet, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes the number it took once it accepts connections.
    std::string number;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The newline marks the number as complete; without waiting for it, the "9" of "99" could pass
    // for the whole.
    while (number.empty() || number.back() != '\n') {
      // Worked out anew for each byte, so the 30 seconds bound the whole wait and not each read.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      char c = 0;
      // The remaining time is tested first because poll takes a negative timeout as "wait without
      // end".
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 || ::read(fds[0], &c, 1) != 1) {
        ::close(fds[0]);
        // A constructor that throws gets no destructor call, so the child must be ended here.
        stop();
        throw std::runtime_error("Xvfb did not start (scripts/debian-packages.txt has it)");
      }
      number += c;
    }
    ::close(fds[0]);
    name_ = ":" + number.substr(0, number.size() - 1);
  }
  ~OwnDisplay() { stop(); }
  const std::string& name() const { return name_; }

 private:
  // Safe to repeat, since pid_ goes back to -1. The guard matters: kill with -1 would signal every
  // process this user may signal.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace

// The first call starts the server, and later ones reuse it until the process exits. Programs
// started afterwards inherit DISPLAY, which replaces any display the tests were run under.
void use_own_display() {
  static OwnDisplay display;
  ::setenv("DISPLAY", display.name().c_str(), 1);
}

// ---- Launcher

std::filesystem::path launcher_binary() { return VELMO_LAUNCHER_BINARY; }

// The folder is handed to the launcher so that it lives as long. Only the pointer moves, so the
// path already stored in home_ still holds.
Launcher Launcher::start() {
  auto home = std::make_unique<test::TempDir>();
  Launcher l = start_in(home->path());
  l.own_home_ = std::move(home);
  return l;
}

Launcher Launcher::start_in(const std::filesystem::path& home) { return start_in(home, launcher_binary(), {}); }

Launcher Launcher::start_in(const std::filesystem::path& home, const std::filesystem::path& binary,
                            const std::vector<std::string>& args) {
  use_own_display();
  Launcher l;
  l.home_ = home;
  std::filesystem::create_directories(l.home_ / "config");
  // A temporary folder of its own: a launcher that runs from inside the system's temporary
  // folder (a checkout below /tmp) is rightly asked to extract its archive first.
  std::filesystem::create_directories(l.home_ / "tmp");
  // Whatever the launcher asks of the network goes to a proxy that refuses it, so nothing a
  // test starts ever leaves the machine.
  const std::string proxy = fmt::format("http://127.0.0.1:{}", closed_loopback_port());
  std::vector<std::string> all = {"--automation"};
  all.insert(all.end(), args.begin(), args.end());
  for (int attempt = 1;; ++attempt) {
    // The config folder is the one lay_out_configured_home writes to. An inherited no_proxy list
    // would let its hosts bypass the proxy, hence the two entries without a value. On a second
    // pass the failed driver is destroyed only once the new one is up.
    l.driver_ = WebDriver::start({{"XDG_CONFIG_HOME", (l.home_ / "config").string()},
                                  {"HOME", l.home_.string()},
                                  {"TMPDIR", (l.home_ / "tmp").string()},
                                  {"HTTPS_PROXY", proxy},
                                  {"https_proxy", proxy},
                                  {"NO_PROXY", std::nullopt},
                                  {"no_proxy", std::nullopt}});
    try {
      l.driver_->new_session(binary, all);
      break;
    } catch (const WebDriverError& e) {
      // Neither says anything of the launcher, which is started once more: an X server on a
      // loaded machine has now and then refused a connection, and the driver picks the port of
      // the browser's inspector while another test's driver may take the same one.
      const std::string_view what = e.what();
      bool refused = what.find("the display cannot be opened") != std::string_view::npos ||
                     what.find("Failed to start remote inspector server") != std::string_view::npos;
      // One retry at most: a second failure, or any other error, goes to the caller.
      if (attempt > 1 || !refused) throw;
    }
  }
  l.wait_for_page();
  return l;
}

// The configuration must be on disk before the launcher starts. With beside_core, a copy of the
// binary runs from the core's folder; overwriting lets the same home be started again. The
// variable is set on this process because the driver, and through it the launcher, inherits it.
Launcher Launcher::start_set_up(const std::filesystem::path& home, const Json& extra, bool beside_core) {
  namespace fs = std::filesystem;
  auto core = lay_out_configured_home(home, extra);
  fs::path binary = launcher_binary();
  if (beside_core) {
    binary = core.parent_path() / launcher_binary().filename();
    fs::copy_file(launcher_binary(), binary, fs::copy_options::overwrite_existing);
  }
  ::setenv("TAVERIN_SKIP_FILE_CHECK", "1", 1);
  Launcher l = start_in(home, binary, {});
  ::unsetenv("TAVERIN_SKIP_FILE_CHECK");
  return l;
}

Launcher::Launcher(Launcher&&) noexcept = default;

Launcher::~Launcher() {
  driver_.reset();  // the launcher ends before its home folder goes
  own_home_.reset();
}

// Waits until the intro and any marked transition are over and either the setup is recorded as
// seen or the first-run form is there. The script gives null, not false, for "not yet". A
// WebDriverError is not caught here and ends the wait.
bool Launcher::wait_for_frame() {
  return poll([&]() -> std::optional<Json> {
           Json frame = driver_->execute(
               "const w = document.querySelector('.win');"
               "return w && !w.classList.contains('introing') && !document.documentElement.hasAttribute('data-vt')"
               "  && (localStorage.getItem('velmo.setupSeen') === '1'"
               "      || document.querySelector('[data-testid=first-run]') !== null) ? true : null;");
           if (frame.is_null()) return std::nullopt;
           return frame;
         }, std::chrono::seconds(60)).has_value();
}

// A script may fail while the page is still loading, so errors count as "not yet" until the
// deadline.
void Launcher::wait_for_page() {
  auto ready = poll([&]() -> std::optional<Json> {
    try {
      Json has = driver_->execute(
          "return document.readyState === 'complete' && typeof window.velmoShell === 'object';");
      if (has.is_boolean() && has.get<bool>()) return has;
    } catch (const WebDriverError&) {
    }
    return std::nullopt;
  });
  if (!ready) throw std::runtime_error("the launcher's page never offered window.velmoShell");
}

// The window counts as closed once asking for its title fails. The session id stays set, so the
// destructor still tries to delete the session and swallows the error.
bool Launcher::closes_by(const std::string& script) {
  try {
    driver_->execute(script);
  } catch (const WebDriverError&) {
    // The window may be gone before the driver hears back.
  }
  return poll([&]() -> std::optional<Json> {
    try {
      driver_->title();
      return std::nullopt;
    } catch (const WebDriverError&) {
      return Json(true);
    }
  }).has_value();
}

// A rejected promise comes back as data, { ok: false, error }, and not as an exception. Undefined
// becomes null because JSON would drop the member, and callers could not rely on finding "value".
Json Launcher::invoke(const std::string& name, const Json& args) {
  return driver_->execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.velmoShell.invoke(arguments[0], arguments[1]).then("
      "  (value) => done({ ok: true, value: value === undefined ? null : value }),"
      "  (error) => done({ ok: false, error }));",
      Json::array({name, args}));
}

// The probe runs at least once, even with a deadline of zero, and what it throws passes through.
// The time is checked after each probe, so the wait can overrun: with a deadline of 100 ms, an
// interval of 40 ms and an instant probe, it asks at 0, 40, 80 and 120 ms, then gives up.
std::optional<Json> Launcher::poll(const std::function<std::optional<Json>()>& probe,
                                   std::chrono::milliseconds deadline,
                                   std::chrono::milliseconds interval) {
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (auto v = probe()) return v;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace velmo::e2e

// Stands in for the core, taverin.exe. It takes its script from "fake-core.json" in its working
// folder (never from TAVERIN_ variables, which the launcher rewrites) and appends one JSON line
// per start to "fake-core-calls.jsonl" there: its arguments, working folder and environment.
//
// Script: {"calls": [entry, ...]}; the first entry that matches this start is played.
//   "when": ["nv-profile", "--check"]   the arguments must begin with these (absent: any)
//   "call": 2                           only the second start recorded in this folder
//   "reject": true                      answer as a build without this subcommand (exit 2)
//   "steps": [...]                      in order:
//     {"out": "text"} / {"err": "text"}       one line on standard output / standard error
//     {"rawOut": "text"}                      bytes without a line end (a line split in two)
//     {"outHex": "48ff0a"}                    bytes given in hexadecimal, on standard output
//     {"sleepMs": 20}
//     {"waitFile": "go"}                      waits until that file exists in its working folder
//     {"grandchild": 3000, "says": "late"}    leaves a process that holds the pipes that long,
//                                             then writes its line (when given) on stdout;
//                                             "pidFile": "g.pid" records its process id
//     {"pidFile": "core.pid"}                 records its own process id in its working folder
//     {"hang": true}                          waits until it is ended
//     {"crash": "segv" | "bus" | "abort" | "trap" | "term"}
//     {"zip": "logs/core.zip", "entries": {"core/a.log": "text"}}   writes a real ZIP archive
//   "exit": 3                           the exit code (default 0)
// Without a matching entry a known subcommand exits 0 silently and any other is rejected.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#ifndef _WIN32
#include <zip.h>
#endif

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kScript = "fake-core.json";
constexpr const char* kCalls = "fake-core-calls.jsonl";
constexpr const char* kHoldMode = "--fake-core-hold";

std::string utf8(const fs::path& p) {
  auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Every variable as the system gives it; a later entry of the same name wins.
json environment() {
  json env = json::object();
#ifdef _WIN32
  for (wchar_t** e = _wenviron; e && *e; ++e) {
    std::string entry = utf8(fs::path(*e));
#else
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
#endif
    size_t eq = entry.find('=', 1);
    if (eq == std::string::npos) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

size_t recorded_calls() {
  std::ifstream in(kCalls);
  size_t n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n;
}

void record(const std::vector<std::string>& args) {
  json call = {{"args", args}, {"cwd", utf8(fs::current_path())}, {"env", environment()}};
  std::ofstream out(kCalls, std::ios::app | std::ios::binary);
  out << call.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

json load_script() {
  std::ifstream in(kScript, std::ios::binary);
  if (!in) return json::object();
  return json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool matches(const json& entry, const std::vector<std::string>& args, size_t call) {
  if (entry.contains("call") && entry["call"].get<size_t>() != call) return false;
  if (!entry.contains("when")) return true;
  const auto& when = entry["when"];
  if (when.size() > args.size()) return false;
  for (size_t i = 0; i < when.size(); ++i) {
    if (when[i].get<std::string>() != args[i]) return false;
  }
  return true;
}

void put(std::FILE* to, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), to);
  std::fflush(to);
}

std::string from_hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

void sleep_ms(long long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Bounded like a hang, so that a test that never lets it go leaves nothing behind for long.
void wait_for_file(const std::string& name) {
  for (int i = 0; i < 12'000 && !fs::exists(name); ++i) sleep_ms(10);
}

void hold_then_say(long long ms, const std::string& says) {
  sleep_ms(ms);
  if (!says.empty()) put(stdout, says + "\n");
}

void write_pid(const std::string& file, unsigned long pid) {
  if (!file.empty()) std::ofstream(file, std::ios::binary) << pid;
}

unsigned long own_pid() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

void leave_grandchild(long long ms, const std::string& says, const std::string& pid_file,
                      const std::string& self) {
#ifdef _WIN32
  std::string arg = std::to_string(ms);
  intptr_t h =
      _spawnl(_P_NOWAIT, self.c_str(), self.c_str(), kHoldMode, arg.c_str(), says.c_str(), nullptr);
  if (h != -1) write_pid(pid_file, GetProcessId(reinterpret_cast<HANDLE>(h)));
#else
  (void)self;
  pid_t pid = fork();
  if (pid == 0) {
    hold_then_say(ms, says);
    _exit(0);
  }
  if (pid > 0) write_pid(pid_file, static_cast<unsigned long>(pid));
#endif
}

// The core's own log archive, as its zip-logs subcommand makes one.
void write_zip(const std::string& path, const json& entries) {
#ifdef _WIN32
  (void)path;
  (void)entries;
#else
  fs::create_directories(fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path());
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (z == nullptr) return;
  std::vector<std::string> held;
  held.reserve(entries.size());
  for (const auto& [name, text] : entries.items()) {
    held.push_back(text.get<std::string>());
    zip_source_t* src = zip_source_buffer(z, held.back().data(), held.back().size(), 0);
    if (src && zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) zip_source_free(src);
  }
  zip_close(z);
#endif
}

[[noreturn]] void crash(const std::string& how) {
  std::fflush(nullptr);
  if (how == "abort") std::abort();
#ifndef _WIN32
  // Raised, not caused: the default action ends the process with that signal.
  if (how == "bus") std::raise(SIGBUS);
  if (how == "term") std::raise(SIGTERM);
#endif
  if (how == "trap") {
#ifdef _WIN32
    __debugbreak();
#else
    std::raise(SIGTRAP);
#endif
  }
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  std::abort();
}

bool known_subcommand(const std::vector<std::string>& args) {
  static const std::vector<std::string> known = {"run",     "first-start", "translate",
                                                 "nv-profile", "fg-tools", "recommend",
                                                 "zip-logs"};
  return !args.empty() && std::find(known.begin(), known.end(), args[0]) != known.end();
}

int reject(const std::vector<std::string>& args) {
  put(stderr, "error: unrecognized subcommand '" + (args.empty() ? "" : args[0]) + "'\n");
  return 2;
}

int play(const json& entry, const std::vector<std::string>& args, const std::string& self) {
  if (entry.value("reject", false)) return reject(args);
  for (const auto& step : entry.value("steps", json::array())) {
    if (step.contains("out")) put(stdout, step["out"].get<std::string>() + "\n");
    if (step.contains("err")) put(stderr, step["err"].get<std::string>() + "\n");
    if (step.contains("rawOut")) put(stdout, step["rawOut"].get<std::string>());
    if (step.contains("outHex")) put(stdout, from_hex(step["outHex"].get<std::string>()));
    if (step.contains("zip")) write_zip(step["zip"].get<std::string>(), step.value("entries", json::object()));
    if (step.contains("sleepMs")) sleep_ms(step["sleepMs"].get<long long>());
    if (step.contains("waitFile")) wait_for_file(step["waitFile"].get<std::string>());
    if (step.contains("grandchild")) {
      leave_grandchild(step["grandchild"].get<long long>(), step.value("says", ""),
                       step.value("pidFile", ""), self);
    } else if (step.contains("pidFile")) {
      write_pid(step["pidFile"].get<std::string>(), own_pid());
    }
    // Bounded, so that a test that failed to end it leaves nothing behind for long.
    if (step.contains("hang")) sleep_ms(120'000);
    if (step.contains("crash")) crash(step["crash"].get<std::string>());
  }
  return entry.value("exit", 0);
}

int run(const std::vector<std::string>& args, const std::string& self) {
  if (args.size() >= 2 && args[0] == kHoldMode) {
    hold_then_say(std::stoll(args[1]), args.size() > 2 ? args[2] : "");
    return 0;
  }
  record(args);
  const size_t call = recorded_calls();
  const json script = load_script();
  for (const auto& entry : script.value("calls", json::array())) {
    if (matches(entry, args, call)) return play(entry, args, self);
  }
  return known_subcommand(args) ? 0 : reject(args);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(fs::path(argv[i])));
  return run(args, utf8(fs::path(argv[0])));
}
#else
int main(int argc, char** argv) {
  return run(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
#endif

// Stands in for the benchmark tool, nevrel.exe. Its behaviour comes from "fake-nevrel.json"
// beside it: {"runs": [behaviour, ...]}, the n-th start playing entry n (the last one once they
// run out). Each start appends one JSON line to "fake-nevrel-calls.jsonl" beside it: its
// arguments, working folder and environment; and writes its process id to "nevrel.pid" in the
// folder given after --runs.
//
// A behaviour, in this order:
//   "stdout": "text", "stderr": "text"   written to standard output and error
//   "report": "complete" | "cancelled" | "contaminated" | any other status
//             | "malformed" (a run.json that does not read) | "none" (absent: "complete")
//             written as <runs>/nevrel-out/run.json, with "reason" when given
//   "adapter": "text"        the line "gpu" + twelve spaces + text in victory.log beside run.json
//   "core": true             starts the --executable (the fake core, in its own folder, which
//                            plays its own script) with the argument "run" and waits for it
//   "orphan": true           leaves a process that holds on (its id in <runs>/orphan.pid), exits
//   "hang": true             waits until it is ended
//   "exit": 3                the exit code (default 0)
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kHoldMode = "--fake-nevrel-hold";

json read_json(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return json::object();
  return json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), nullptr, false);
}

void write_pid(const fs::path& file) {
  fs::path part = file;
  part += ".part";
  { std::ofstream(part) << getpid() << '\n'; }
  fs::rename(part, file);
}

std::string value_after(const std::vector<std::string>& args, const std::string& name) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return {};
}

pid_t start(const std::vector<std::string>& argv_text, const fs::path& cwd) {
  std::vector<char*> argv;
  for (const auto& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void hold() { std::this_thread::sleep_for(std::chrono::seconds(120)); }

void write_report(const fs::path& runs, const json& b) {
  std::string status = b.value("report", "complete");
  if (status == "none") return;
  fs::path out = runs / "nevrel-out";
  fs::create_directories(out);
  std::ofstream report(out / "run.json", std::ios::binary);
  if (status == "malformed") {
    report << R"({"status": "complete", "track": {"sha256": "ab"}, "status": "complete"})";
  } else {
    json r = {{"status", status},
              {"reason", b.contains("reason") ? b["reason"] : json(nullptr)},
              {"track", {{"sha256", "5d41402abc4b2a76b9719d911017c592"}}},
              {"summary", {{"fps_mean", 61.5}, {"frametime_p95_ms", 19.25}, {"frametime_p99_ms", 24}}},
              {"passes", json::array({{{"name", "city"}, {"summary", nullptr}}})}};
    report << r.dump(2);
  }
  if (b.contains("adapter")) {
    std::ofstream log(out / "victory.log", std::ios::binary);
    log << "nevrel 0.7.2\r\n"
        << "gpu            " << b["adapter"].get<std::string>() << "\r\n"
        << "track          done\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == kHoldMode) {
    write_pid(args[1]);
    hold();
    return 0;
  }
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path here = self.parent_path();

  json env = json::object();
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=', 1);
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  const fs::path calls_file = here / "fake-nevrel-calls.jsonl";
  size_t call = 0;
  {
    std::ifstream in(calls_file);
    for (std::string line; std::getline(in, line);) ++call;
  }
  {
    std::ofstream calls(calls_file, std::ios::app | std::ios::binary);
    calls << json{{"args", args}, {"cwd", fs::current_path().string()}, {"env", env}}.dump() << '\n';
  }

  const fs::path runs = value_after(args, "--runs");
  if (!runs.empty()) write_pid(runs / "nevrel.pid");
  json script = read_json(here / "fake-nevrel.json");
  json b = json::object();
  if (script.is_object() && script.contains("runs") && script["runs"].is_array() && !script["runs"].empty()) {
    const auto& list = script["runs"];
    b = list[std::min(call, list.size() - 1)];
  }

  if (b.contains("stdout")) std::cout << b["stdout"].get<std::string>() << std::flush;
  if (b.contains("stderr")) std::cerr << b["stderr"].get<std::string>() << std::flush;
  if (!runs.empty()) write_report(runs, b);
  if (b.value("core", false)) {
    fs::path core = value_after(args, "--executable");
    pid_t pid = start({core.string(), "run"}, core.parent_path());
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  if (b.value("orphan", false)) {
    fs::path pid_file = runs / "orphan.pid";
    start({self.string(), kHoldMode, pid_file.string()}, {});
    for (int i = 0; i < 1000 && !fs::exists(pid_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (b.value("hang", false)) hold();
  return b.value("exit", 0);
}

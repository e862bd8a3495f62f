// A temporary core folder with the fake core installed as taverin.exe, its script, and what it
// recorded of each start; and a small runner that plays a built command to its end.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/process.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"

namespace velmo::test {

class FakeCore {
 public:
  FakeCore() : folder_(dir_ / "core") {
    exe_ = install_fake("fake_core", folder_, "taverin.exe");
  }

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& exe() const { return exe_; }
  const TempDir& dir() const { return dir_; }

  void script(const nlohmann::json& script) const {
    std::ofstream(folder_ / "fake-core.json", std::ios::binary) << script.dump();
  }

  // Each start's record: {"args": [...], "cwd": "...", "env": {...}}.
  std::vector<nlohmann::json> calls() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(folder_ / "fake-core-calls.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

 private:
  TempDir dir_;
  std::filesystem::path folder_;
  std::filesystem::path exe_;
};

struct ChildRun {
  std::string out;
  std::string err;
  platform::ExitStatus status;
};

inline std::string drain(platform::PipeReader pipe) {
  std::string text;
  std::byte buf[4096];
  for (std::ptrdiff_t n; (n = pipe.read(buf)) > 0;) {
    text.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  return text;
}

// Starts the command, reads both streams to their end and waits for the child.
inline ChildRun run_child(const platform::ChildSpec& spec) {
  platform::Child child;
  int code = 0;
  std::string text;
  ChildRun run;
  if (!platform::Child::spawn(spec, child, code, text)) {
    ADD_FAILURE() << "spawn failed: " << text;
    return run;
  }
  std::thread err([&run, pipe = child.take_stderr()]() mutable { run.err = drain(std::move(pipe)); });
  run.out = drain(child.take_stdout());
  err.join();
  run.status = child.wait().value();
  return run;
}

}  // namespace velmo::test

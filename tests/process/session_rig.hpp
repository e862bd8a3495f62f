// A launcher ready to start core operations on the fake core: its state, a window that records
// every event, a clock the test moves, and what the events and launcher.log said.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "process/recording_sink.hpp"
#include "process/run_rig.hpp"
#include "process/scoped_env.hpp"
#include "process/start_process.hpp"
#include "support/temp_dir.hpp"

namespace velmo::test {

inline constexpr std::uint64_t kNow = 1'700'000'000;

struct SessionRig : RunRig {
  SessionRig() : local_data_("XDG_DATA_HOME", (core.dir() / "local").string()) {
    auto recorded = recording_app();
    app = recorded.first;
    sink = recorded.second;
    hooks.clock.unix_seconds = [] { return kNow; };
    hooks.clock.now = [this] { return std::chrono::steady_clock::now() + offset.load(); };
    hooks.probe = [] {
      HardwareInfo hw;
      hw.gpu = "Test GPU";
      hw.driver = "572.16";
      hw.vram_bytes = 12ull << 30;
      return hw;
    };
    hooks.ensure_gpu_preference = [](const std::filesystem::path&) { return false; };
    hooks.show_logs_folder = [this](const std::filesystem::path& p) {
      std::lock_guard lock(shown_mutex_);
      shown_.push_back(p);
      return Status{};
    };
  }

  // A test that failed half-way still lets its operation end before the rig goes.
  ~SessionRig() {
    if (operation_running(*state.process)) {
      stop_operation(*state.process);
      wait_final(std::chrono::seconds(10));
    }
  }

  Status start(Kind kind, bool diagnostic = false, SettingChanges changes = {}) {
    return start_process(state, app, config, kind, changes, diagnostic, hooks);
  }

  // Waits until the condition holds; false when the limit came first.
  static bool wait_until(const std::function<bool()>& holds, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Waits for the operation's final status; false when it did not come.
  bool wait_final(std::chrono::seconds limit = std::chrono::seconds(60)) {
    return wait_until(
        [this] {
          auto statuses = sink->payloads("process-status");
          return !statuses.empty() && !statuses.back()["active"].get<bool>() &&
                 !operation_running(*state.process);
        },
        limit);
  }
  bool wait_message(std::string_view message, std::chrono::seconds limit = std::chrono::seconds(30)) {
    return wait_listed(&SessionRig::status_messages, message, limit);
  }
  // Waits until a line, as launcher.log writes it, has been sent to the window.
  bool wait_logged(std::string_view line, std::chrono::seconds limit = std::chrono::seconds(30)) {
    return wait_listed(&SessionRig::logged, line, limit);
  }

  nlohmann::ordered_json final_status() const { return sink->payloads("process-status").back(); }
  std::vector<std::string> status_messages() const {
    std::vector<std::string> out;
    for (const auto& s : sink->payloads("process-status")) out.push_back(s["message"]);
    return out;
  }
  // Every logged line as launcher.log writes it.
  std::vector<std::string> logged() const {
    std::vector<std::string> out;
    for (const auto& batch : sink->payloads("process-log")) {
      for (const auto& l : batch) {
        out.push_back("[" + l["source"].get<std::string>() + "] " + l["text"].get<std::string>());
      }
    }
    return out;
  }
  // Waits until the list that `list` gives holds the item.
  bool wait_listed(std::vector<std::string> (SessionRig::*list)() const, std::string_view item,
                   std::chrono::seconds limit) const {
    return wait_until(
        [&] {
          auto items = (this->*list)();
          return std::find(items.begin(), items.end(), item) != items.end();
        },
        limit);
  }
  // The folders opened for the player. The session opens them from its own thread after the
  // operation has ended, so a test waits for them rather than reading them at once.
  std::vector<std::filesystem::path> shown_folders() const {
    std::lock_guard lock(shown_mutex_);
    return shown_;
  }
  bool wait_shown(std::chrono::seconds limit = std::chrono::seconds(10)) const {
    return wait_until([this] { return !shown_folders().empty(); }, limit);
  }
  std::string launcher_log() const { return read_text(launcher_folder / "logs" / "launcher.log"); }
  // The starts of the core whose arguments begin with `first`.
  std::vector<nlohmann::json> calls_of(std::string_view first) const {
    std::vector<nlohmann::json> out;
    for (auto& c : core.calls()) {
      if (!c["args"].empty() && c["args"][0] == first) out.push_back(c);
    }
    return out;
  }

  ScopedEnv local_data_;
  std::filesystem::path launcher_folder = core.dir() / "launcher";
  Launcher state = Launcher::create(launcher_folder);
  App app;
  std::shared_ptr<RecordingSink> sink;
  SessionHooks hooks;
  std::atomic<std::chrono::steady_clock::duration> offset{};

 private:
  mutable std::mutex shown_mutex_;
  std::vector<std::filesystem::path> shown_;
};

inline nlohmann::json script_steps(nlohmann::json steps, int exit = 0,
                                   nlohmann::json when = {"run"}) {
  return {{"when", when}, {"steps", steps}, {"exit", exit}};
}

}  // namespace velmo::test

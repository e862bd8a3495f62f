// The loopback server, a core folder and a recorded event sink for the runtime workers.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "main/events.hpp"
#include "process/recording_sink.hpp"
#include "runtime_fixture.hpp"
#include "runtimes/runtime_install.hpp"
#include "support/tls_server.hpp"

namespace velmo::test {

class RuntimeRig {
 public:
  RuntimeRig() {
    core = dir.path() / "core";
    std::filesystem::create_directories(core);
    dir.write("core/taverin.exe", "core");
  }

  runtimes::RuntimeEnv env() { return {.table = table.table(), .now = now}; }

  // Serves each file of a files row, or the archive of an archive row.
  void serve(std::string_view id, std::string_view name, std::string bytes) {
    server.on(fmt::format("{}/{}/{}", kRuntimeHost, id, name), Reply::text(std::move(bytes)));
  }
  void serve_archive(std::string_view id, std::string bytes) {
    server.on(fmt::format("{}/{}.zip", kRuntimeHost, id), Reply::text(std::move(bytes)));
  }

  std::vector<std::string> request_targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
  // Every temporary file left anywhere under the core folder.
  std::vector<std::filesystem::path> leftovers() const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(core)) {
      if (e.path().filename().string().starts_with(".tmp")) out.push_back(e.path());
    }
    return out;
  }
  std::vector<nlohmann::ordered_json> progress() const { return sink->payloads("runtime-progress"); }

  TlsServer server{{std::string(kRuntimeHost)}};
  ScopedHttpSeam seam{server.seam()};
  TempDir dir;
  std::filesystem::path core;
  FixtureTable table;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  App app{sink};
  SteadyNow now;
};

}  // namespace velmo::test

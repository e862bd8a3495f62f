// The command bodies of the launcher's own updates, and what release traffic needs of the
// HTTPS helpers.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/http.hpp"
#include "main/launcher_state.hpp"

namespace velmo::updater {

using Json = nlohmann::ordered_json;

// The update record: `currentVersion`, `latestVersion`, `updateAvailable`, `releaseName`,
// `releaseUrl`, `notes`, `assetUrl`, `assetSize`, `checksumsUrl`. A failure answers the error
// chain and writes "The update check failed: " and the chain to launcher.log.
Result<Json> check_update(const Launcher& state);

// A minimum byte count over a time window; release downloads read only the window, as their
// stall time-out (2,048,000 bytes in 20 s for the code-hosting service's archive).
struct SpeedFloor {
  std::uint64_t min_bytes = 0;
  std::chrono::milliseconds window{0};
};

// Release traffic over one HTTPS client, its operations in this slot order. The HTTPS helpers
// give get (http_get, no per-request time-out) and download (release_download, the floor's
// window as its stall time-out); the updater owns the object and its small-text fetch.
struct ReleaseTransport {
  std::function<Result<HttpBody>(std::string_view url)> get;
  std::function<Result<std::string>(std::string_view url, std::uint64_t limit)> get_text;
  std::function<Result<HttpBody>(std::string_view url, const SpeedFloor& floor)> download;
};

}  // namespace velmo::updater

// Whether a newer launcher release exists: the latest release's record from the code-hosting
// service, read strictly, compared by version, and remembered for the whole run so the service
// is asked once, and not at all for 15 minutes after it refused requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/http.hpp"
#include "main/release_hosts.hpp"
#include "updater/updater_commands.hpp"

namespace velmo::updater {

inline constexpr std::string_view kArchiveAssetName = "velmo-win64.zip";
inline constexpr std::string_view kChecksumsAssetName = "SHA256SUMS.txt";
inline constexpr std::uint64_t kReleaseAnswerLimit = 4'194'304;
inline constexpr std::chrono::seconds kRateLimitMemory{900};

struct UpdateInfo {
  std::string current_version;
  std::string latest_version;
  bool update_available = false;
  std::string release_name;
  std::string release_url;
  std::string notes;
  std::optional<std::string> asset_url;
  std::optional<std::uint64_t> asset_size;
  std::optional<std::string> checksums_url;

  bool operator==(const UpdateInfo&) const = default;
};

nlohmann::ordered_json to_json(const UpdateInfo& info);

struct ReleaseVersion {
  std::string pre_release;
  std::uint64_t major = 0, minor = 0, patch = 0;
};

std::optional<ReleaseVersion> parse_version(std::string_view text);
bool is_newer_version(std::string_view current, std::string_view candidate);

// The release record as the service answers it, read into UpdateInfo. A repeated key, a missing
// `tag_name` or anything after the object fails with the reader's message.
Result<UpdateInfo> read_release_answer(std::string_view text, std::string_view current_version,
                                       const ReleaseHosts& hosts = kReleaseHosts);

// Release traffic over one release client of `hosts`.
Result<ReleaseTransport> make_release_transport(std::chrono::milliseconds connect_timeout,
                                                std::chrono::milliseconds request_timeout,
                                                const ReleaseHosts& hosts = kReleaseHosts);

// A small answer of the code-hosting service, at most `limit` bytes of UTF-8.
Result<std::string> fetch_github_text(const HttpClient& client, std::string_view url,
                                      std::uint64_t limit);

Result<UpdateInfo> fetch_release_info(const ReleaseTransport& transport, std::string_view url,
                                      const ReleaseHosts& hosts = kReleaseHosts);

// The run's memory of the last release check. One lives for the process; tests make their own
// with their own clock.
class ReleaseCheckCache {
 public:
  explicit ReleaseCheckCache(SteadyNow now = {}) : now_(std::move(now)) {}

  // Forgets a remembered release (after a failed install); a remembered rate limit stays.
  void forget_release();

 private:
  friend Result<UpdateInfo> check_latest_release(ReleaseCheckCache&, const ReleaseHosts&);
  std::chrono::steady_clock::time_point now() const {
    return now_ ? now_() : std::chrono::steady_clock::now();
  }

  SteadyNow now_;
  std::mutex mutex_;
  std::variant<std::monostate, UpdateInfo, std::chrono::steady_clock::time_point> state_;
};

ReleaseCheckCache& release_check_cache();

// The latest release, from the cache when it holds one; the lock is held over the request, so
// a second check waits for the first and then takes its answer.
Result<UpdateInfo> check_latest_release(ReleaseCheckCache& cache = release_check_cache(),
                                        const ReleaseHosts& hosts = kReleaseHosts);

}  // namespace velmo::updater

/*
 * Asks GitHub for the latest release, turns the JSON answer into an UpdateInfo and decides whether
 * it is newer than VELMO_VERSION. check_latest_release drives this: it builds a transport, looks
 * in the cache, and otherwise goes through fetch_release_info to read_release_answer, which joins
 * the strict JSON readers with the version comparison. The outcome goes back into the cache as a
 * found release, the time of a rate limit, or nothing. The cache's mutex guards that state and is
 * taken twice, before the request and after it.
 */
#include "updater/release_check.hpp"

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "main/http_urls.hpp"
#include "main/text.hpp"
#include "settings/json_tree.hpp"
#include "updater/install_progress.hpp"

namespace velmo::updater {
namespace {

using namespace std::chrono_literals;
using settings::JsonNode;
namespace jr = settings::json_read;

constexpr std::string_view kCheckingGitHub = "Checking GitHub for Velmo releases";
constexpr std::string_view kParsingMetadata = "Parsing the GitHub release metadata";

struct GitHubAsset {
  std::string browser_download_url;
  std::string name;
  std::uint64_t size = 0;
};

struct GitHubRelease {
  std::string tag_name;
  std::string name, body, html_url;
  std::vector<GitHubAsset> assets;
};

// A null gives an empty string and other types are left to jr::text. Since an absent key leaves
// the field at its default, null and absent look the same to read_release_answer.
jr::Step optional_text(const JsonNode& n, std::string& out) {
  if (n.type == JsonNode::Type::null) {
    out.clear();
    return {};
  }
  return jr::text(n, out);
}

jr::Fail missing(std::string_view field) { return jr::Fail(fmt::format("missing field `{}`", field)); }

std::expected<GitHubAsset, std::string> read_asset(const JsonNode& n) {
  // The callback's index is the key's place in this array, so the array, `seen` and the switch
  // must keep one order.
  static constexpr std::array<std::string_view, 3> keys{"browser_download_url", "name", "size"};
  GitHubAsset a;
  std::array<bool, 3> seen{};
  auto s = jr::record(n, "struct GitHubAsset", keys, [&](std::size_t i, const JsonNode& v) -> jr::Step {
    seen[i] = true;
    switch (i) {
      case 0: return jr::text(v, a.browser_download_url);
      case 1: return jr::text(v, a.name);
      default: return jr::whole(v, UINT64_MAX, "u64", a.size);
    }
  });
  if (!s) return std::unexpected(s.error());
  if (!seen[0]) return missing("browser_download_url");
  if (!seen[1]) return missing("name");
  // A missing `size` is no error: it stays 0, which the archive download takes as an unknown
  // length.
  return a;
}

std::expected<GitHubRelease, std::string> read_release(std::string_view text) {
  auto root = settings::parse_json_strict(text);
  if (!root) return std::unexpected(root.error());
  static constexpr std::array<std::string_view, 5> keys{"tag_name", "name", "body", "html_url",
                                                        "assets"};
  GitHubRelease r;
  bool has_tag = false;
  auto s = jr::record(*root, "struct GitHubRelease", keys, [&](std::size_t i, const JsonNode& v) -> jr::Step {
    switch (i) {
      case 0: has_tag = true; return jr::text(v, r.tag_name);
      case 1: return optional_text(v, r.name);
      case 2: return optional_text(v, r.body);
      case 3: return optional_text(v, r.html_url);
      default:
        if (v.type != JsonNode::Type::array) return jr::invalid_type(v, "a sequence");
        // One unreadable asset fails the whole release, even when it is not one of the two files
        // the updater looks for.
        for (const auto& item : v.items) {
          auto a = read_asset(item);
          if (!a) return jr::Fail(a.error());
          r.assets.push_back(std::move(*a));
        }
        return {};
    }
  });
  if (!s) return std::unexpected(s.error());
  if (!has_tag) return missing("tag_name");
  return r;
}

// The pointer leads into `r.assets`, so it is valid only while the release lives and its list is
// unchanged. With duplicate names the first one wins.
const GitHubAsset* find_asset(const GitHubRelease& r, std::string_view name) {
  for (const auto& a : r.assets) {
    if (equals_ignore_ascii_case(a.name, name)) return &a;
  }
  return nullptr;
}

// Drops one leading plus, which std::from_chars would not take, then demands that the whole rest
// is a number fitting 64 bits: "+12" gives 12, while "", "++1", "1a" and 18446744073709551616 give
// nothing.
std::optional<std::uint64_t> version_piece(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

nlohmann::ordered_json to_json(const UpdateInfo& info) {
  // An absent value is written as null, so the record has the same keys for every release.
  auto opt = [](const auto& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json j;
  j["currentVersion"] = info.current_version;
  j["latestVersion"] = info.latest_version;
  j["updateAvailable"] = info.update_available;
  j["releaseName"] = info.release_name;
  j["releaseUrl"] = info.release_url;
  j["notes"] = info.notes;
  j["assetUrl"] = opt(info.asset_url);
  j["assetSize"] = opt(info.asset_size);
  j["checksumsUrl"] = opt(info.checksums_url);
  return j;
}

// Takes one to three numbers, and those left out stay 0: " v1.4-beta.2 " gives 1, 4, 0 and the
// pre-release "beta.2".
std::optional<ReleaseVersion> parse_version(std::string_view text) {
  text = trim_unicode(text);
  if (text.starts_with('v') || text.starts_with('V')) text.remove_prefix(1);
  ReleaseVersion v;
  // The pre-release is cut off at the first dash before the dots are counted, because it may hold
  // dots of its own.
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(text.substr(dash + 1));
    text = text.substr(0, dash);
  }
  std::array<std::uint64_t*, 3> pieces{&v.major, &v.minor, &v.patch};
  std::size_t index = 0;
  for (;;) {
    if (index == pieces.size()) return std::nullopt;
    auto dot = text.find('.');
    auto number = version_piece(text.substr(0, dot));
    if (!number) return std::nullopt;
    *pieces[index++] = *number;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return v;
}

// A version that cannot be parsed on either side counts as not newer, so no update is offered for
// it.
bool is_newer_version(std::string_view current, std::string_view candidate) {
  auto cur = parse_version(current);
  auto cand = parse_version(candidate);
  if (!cur || !cand) return false;
  auto numbers = [](const ReleaseVersion& v) { return std::tuple(v.major, v.minor, v.patch); };
  if (numbers(*cand) != numbers(*cur)) return numbers(*cand) > numbers(*cur);
  // With equal numbers a final release beats a pre-release: 1.2.0 is newer than 1.2.0-rc1 but not
  // the other way round. Two pre-releases are compared as plain strings.
  if (cand->pre_release.empty()) return !cur->pre_release.empty();
  if (cur->pre_release.empty()) return false;
  return cand->pre_release > cur->pre_release;
}

Result<UpdateInfo> read_release_answer(std::string_view text, std::string_view current_version,
                                       const ReleaseHosts& hosts) {
  auto release = read_release(text);
  if (!release) return fail(Error(release.error()).context(std::string(kParsingMetadata)));
  // Every leading v goes, where parse_version would drop only one, because messages and the mirror
  // address put a single v in front of latest_version themselves.
  std::string_view tag = trim_unicode(release->tag_name);
  while (tag.starts_with('v') || tag.starts_with('V')) tag.remove_prefix(1);
  const GitHubAsset* archive = find_asset(*release, kArchiveAssetName);
  const GitHubAsset* checksums = find_asset(*release, kChecksumsAssetName);
  // A blank title falls back to the tag as written, v included, and an empty page address to the
  // repository's latest-release page.
  UpdateInfo info{
      .current_version = std::string(current_version),
      .latest_version = std::string(tag),
      .release_name = trim_unicode(release->name).empty() ? release->tag_name : release->name,
      .release_url = !release->html_url.empty()
                         ? release->html_url
                         : fmt::format("https://{}/{}/releases/latest", hosts.web_host,
                                       hosts.repository),
      .notes = release->body,
  };
  // A newer release without the archive is not offered, as there would be nothing to install.
  info.update_available = archive != nullptr && is_newer_version(info.current_version, info.latest_version);
  if (archive) {
    info.asset_url = archive->browser_download_url;
    info.asset_size = archive->size;
  }
  if (checksums) info.checksums_url = checksums->browser_download_url;
  return info;
}

Result<std::string> fetch_github_text(const HttpClient& client, std::string_view url,
                                      std::uint64_t limit) {
  // The address may come out of a release answer, so its host is checked before a request is made.
  if (!is_github_release_url(url, client.settings().release_hosts)) {
    return fail(fmt::format("Refusing to read {}: versions and checksums come from GitHub only", url));
  }
  auto body = http_get(client, url, std::chrono::milliseconds(30s));
  if (!body) return fail(std::move(body.error()));
  std::string text;
  std::array<std::byte, 64 * 1024> buffer;
  // Reads at most one byte more than `limit`: that extra byte tells an answer of exactly `limit`
  // bytes, which is accepted, from a longer one, without taking in the rest.
  while (text.size() <= limit) {
    auto n = body->read(std::span(buffer).first(
        std::min<std::uint64_t>(buffer.size(), limit + 1 - text.size())));
    if (!n) return fail(std::move(n.error()).context(fmt::format(texts::reading, url)));
    if (*n == 0) break;
    text.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
  if (text.size() > limit) return fail(fmt::format("The answer of {} is too large", url));
  // Checked on the joined text, since a character of several bytes may be split between two reads.
  if (!is_valid_utf8(text)) {
    return fail(Error("stream did not contain valid UTF-8").context(fmt::format(texts::reading, url)));
  }
  return text;
}

Result<ReleaseTransport> make_release_transport(std::chrono::milliseconds connect_timeout,
                                                std::chrono::milliseconds request_timeout,
                                                const ReleaseHosts& hosts) {
  auto client = make_release_client(connect_timeout, request_timeout, hosts);
  if (!client) return fail(std::move(client.error()));
  // The lambdas hold their own copies of the client and `hosts`, so the transport may outlive this
  // call's arguments. `download` passes on only the floor's window; the byte count is enforced by
  // the loop that reads the body.
  return ReleaseTransport{
      .get = [c = *client](std::string_view url) { return http_get(c, url); },
      .get_text = [c = *client](std::string_view url, std::uint64_t limit) {
        return fetch_github_text(c, url, limit);
      },
      .download = [hosts](std::string_view url, const SpeedFloor& floor) {
        return release_download(url, floor.window, hosts);
      },
  };
}

Result<UpdateInfo> fetch_release_info(const ReleaseTransport& transport, std::string_view url,
                                      const ReleaseHosts& hosts) {
  auto text = transport.get_text(url, kReleaseAnswerLimit);
  // The context is added before the mapping, so map_github_error sees the whole chain.
  if (!text) return fail(map_github_error(std::move(text.error()).context(std::string(kCheckingGitHub))));
  return read_release_answer(*text, VELMO_VERSION, hosts);
}

void ReleaseCheckCache::forget_release() {
  std::lock_guard lock(mutex_);
  // A rate-limit time is kept, because a failed install does not change when GitHub may be asked
  // again.
  if (std::holds_alternative<UpdateInfo>(state_)) state_ = std::monostate{};
}

ReleaseCheckCache& release_check_cache() {
  static ReleaseCheckCache cache;
  return cache;
}

Result<UpdateInfo> check_latest_release(ReleaseCheckCache& cache, const ReleaseHosts& hosts) {
  auto transport = make_release_transport(15s, 20s, hosts);
  if (!transport) return fail(std::move(transport.error()));
  {
    std::lock_guard lock(cache.mutex_);
    // A found release is returned for the rest of the run, until forget_release drops it.
    if (const auto* info = std::get_if<UpdateInfo>(&cache.state_)) return *info;
    if (const auto* since = std::get_if<std::chrono::steady_clock::time_point>(&cache.state_)) {
      // After a refusal at time 0, a check at 899 s fails here without a request, and one at 900 s
      // asks again.
      if (cache.now() - *since < kRateLimitMemory) {
        return fail(map_github_error(Error::marked(RateLimited{std::string(hosts.api_host)})));
      }
    }
  }
  // Not under the lock: another command that only reads the cache (an update, a self-install)
  // never waits on this server.
  auto result = fetch_release_info(
      *transport, fmt::format("https://{}/repos/{}/releases/latest", hosts.api_host, hosts.repository),
      hosts);
  // Taken anew to store the outcome. Checks that overlap may each have sent a request, and the
  // last to get here decides what is remembered.
  std::lock_guard lock(cache.mutex_);
  if (result) {
    cache.state_ = *result;
  } else if (is_rate_limited_error(result.error())) {
    cache.state_ = cache.now();
  } else {
    // Other failures, such as a lost connection, are not remembered, so the next check asks again
    // at once.
    cache.state_ = std::monostate{};
  }
  return result;
}

}  // namespace velmo::updater

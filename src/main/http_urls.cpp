/*
 * Judges addresses by cutting the text at fixed marks and comparing the pieces. is_release_url
 * accepts an address if either the repository rule or the mirror rule does. check_redirect picks
 * one of these two rules by the request's first address and applies it to the next one. Both rules
 * rely on is_safe_url_path for the parts that may vary.
 */
#include "main/http_urls.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "main/text.hpp"

namespace velmo {

namespace {

constexpr std::string_view kHttps = "https://";

// Cuts a text at its first "?" or "#", so that a query or fragment never counts.
std::string_view before_query(std::string_view s) { return s.substr(0, s.find_first_of("?#")); }

}  // namespace

bool is_safe_url_path(std::string_view path) {
  // Lowered so that one spelling of each escape below also matches its capital form, such as %2E.
  std::string lower = ascii_lower(path);
  if (lower.find("..") != std::string::npos) return false;
  if (path.find('\\') != std::string_view::npos) return false;
  for (std::string_view escape : {"%2e", "%2f", "%5c"}) {
    if (lower.find(escape) != std::string::npos) return false;
  }
  return true;
}

bool is_github_release_url(std::string_view url, const ReleaseHosts& hosts) {
  if (!is_set(hosts.repository) || !url.starts_with(kHttps)) return false;
  std::string_view rest = url.substr(kHttps.size());
  std::size_t host_end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view host = rest.substr(0, host_end);
  std::string_view path = before_query(rest.substr(host_end));

  if (host == hosts.web_host) {
    if (!is_safe_url_path(path)) return false;
    std::string download = fmt::format("/{}/releases/download/", hosts.repository);
    std::string latest = fmt::format("/{}/releases/latest", hosts.repository);
    // The added slash keeps out longer names: latest and latest/x pass, latest-old does not.
    return path.starts_with(download) || path == latest || path.starts_with(latest + "/");
  }
  if (host == hosts.api_host) {
    return is_safe_url_path(path) &&
           path.starts_with(fmt::format("/repos/{}/releases/", hosts.repository));
  }
  return std::ranges::find(hosts.asset_hosts, host) != hosts.asset_hosts.end();
}

bool is_mirror_archive_url(std::string_view url, const ReleaseHosts& hosts) {
  if (!is_set(hosts.mirror_prefix) || !url.starts_with(hosts.mirror_prefix)) return false;
  std::string_view rest = url.substr(hosts.mirror_prefix.size());
  // After the prefix, v1.2/velmo-win64.zip splits at index 4 into the tag v1.2 and the file name.
  // A further slash stays in the second part, so the exact comparison at the end refuses it.
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view tag = rest.substr(0, slash);
  if (tag.empty() || !is_safe_url_path(tag) || tag.find_first_of("?#") != std::string_view::npos) {
    return false;
  }
  return rest.substr(slash + 1) == "velmo-win64.zip";
}

bool is_release_url(std::string_view url, const ReleaseHosts& hosts) {
  return is_github_release_url(url, hosts) || is_mirror_archive_url(url, hosts);
}

std::optional<std::string> check_redirect(std::string_view next,
                                          std::span<const std::string> earlier,
                                          const ReleaseHosts& hosts) {
  std::string_view first = earlier.empty() ? std::string_view() : std::string_view(earlier.front());
  // An archive asked of the mirror stays on the mirror.
  bool allowed = is_mirror_archive_url(first, hosts) ? is_mirror_archive_url(next, hosts)
                                                     : is_github_release_url(next, hosts);
  // The first address counts as an entry too: with 5 entries the next is the fifth redirect and
  // may pass, with 6 it is refused. This comes before the verdict on the host, so the count is
  // reported even for a host that is not allowed.
  if (earlier.size() > kMaxReleaseRedirects) {
    return fmt::format("too many redirects (more than {})", kMaxReleaseRedirects);
  }
  if (allowed) return std::nullopt;
  return fmt::format("Refusing a redirect to an unknown host: {}", next);
}

std::string url_host(std::string_view url) {
  while (url.starts_with(kHttps)) url.remove_prefix(kHttps.size());
  // Without a slash, find gives npos and substr keeps the whole rest; a port stays in the name
  // too.
  return std::string(url.substr(0, url.find('/')));
}

std::string_view mirror_host(const ReleaseHosts& hosts) {
  if (!hosts.mirror_prefix.starts_with(kHttps)) return {};
  std::string_view rest = hosts.mirror_prefix.substr(kHttps.size());
  return rest.substr(0, rest.find('/'));
}

}  // namespace velmo

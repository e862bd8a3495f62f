// The allow-list of release traffic: which addresses the launcher may ask for its own releases,
// and which redirects it follows. Pure text rules, decided before any connection is made.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/release_hosts.hpp"

namespace velmo {

inline constexpr std::size_t kMaxReleaseRedirects = 5;

// No "..", no backslash, no escaped ".", "/" or "\" (in either letter case).
bool is_safe_url_path(std::string_view path);
// One of the code-hosting service's release addresses of the launcher's repository; none while
// the repository is not set.
bool is_github_release_url(std::string_view url, const ReleaseHosts& hosts = kReleaseHosts);
// The mirror prefix, a release tag, "/" and "velmo-win64.zip", and nothing more.
bool is_mirror_archive_url(std::string_view url, const ReleaseHosts& hosts = kReleaseHosts);
bool is_release_url(std::string_view url, const ReleaseHosts& hosts = kReleaseHosts);

// The release client's redirect policy: nothing when `next` may be followed, otherwise the
// refusal's wording. `earlier` holds this request's addresses so far, the first one first.
std::optional<std::string> check_redirect(std::string_view next,
                                          std::span<const std::string> earlier,
                                          const ReleaseHosts& hosts = kReleaseHosts);

// The host of an address as error texts and markers name it: every leading "https://" removed,
// then the text up to the first "/".
std::string url_host(std::string_view url);
// The host named in the mirror prefix; empty when the mirror is not set.
std::string_view mirror_host(const ReleaseHosts& hosts = kReleaseHosts);

}  // namespace velmo

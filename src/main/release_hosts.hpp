// Where the launcher's own releases come from, and nowhere else: the code-hosting service's
// hosts, the launcher's repository there, and the project's release mirror. Build data, kept in
// this one place; tests bring their own table where they need other values.
#pragma once

#include <array>
#include <string_view>

namespace velmo {

struct ReleaseHosts {
  std::string_view web_host;
  std::string_view api_host;
  // Release assets are served from these after a redirect from the web host.
  std::array<std::string_view, 2> asset_hosts;
  // owner/name on the code-hosting service
  std::string_view repository;
  // "https://", the mirror's host, two folders, "/releases/download/"
  std::string_view mirror_prefix;
};

inline constexpr ReleaseHosts kReleaseHosts{
    .web_host = "github.com",
    .api_host = "api.github.com",
    .asset_hosts = {"objects.githubusercontent.com", "release-assets.githubusercontent.com"},
    .repository = "velmo-launcher/velmo",
    .mirror_prefix = "https://dl.velmo-launcher.org/launcher/velmo/releases/download/",
};

// The release client's user agent; "{}" is the launcher's version.
inline constexpr std::string_view kReleaseUserAgent = "Velmo-Launcher/{}";

}  // namespace velmo

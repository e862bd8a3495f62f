// Where the launcher's own releases come from, and nowhere else: the code-hosting service's
// hosts, the launcher's repository there, and the project's release mirror. The repository and
// the mirror are build settings (main/build_settings.hpp); tests bring their own table.
#pragma once

#include <array>
#include <string_view>

#include "main/build_settings.hpp"

namespace velmo {

struct ReleaseHosts {
  std::string_view web_host;
  std::string_view api_host;
  // Release assets are served from these after a redirect from the web host.
  std::array<std::string_view, 2> asset_hosts;
  // owner/name on the code-hosting service, or "not set": then nothing is a release address
  std::string_view repository;
  // "https://", the mirror's host, two folders, "/releases/download/", or "not set": then no
  // address is the mirror's
  std::string_view mirror_prefix;
};

inline constexpr ReleaseHosts kReleaseHosts{
    .web_host = "github.com",
    .api_host = "api.github.com",
    .asset_hosts = {"objects.githubusercontent.com", "release-assets.githubusercontent.com"},
    .repository = kReleaseRepository,
    .mirror_prefix = kReleaseMirror,
};

// The refusal of every release request of a build whose release source is not set, given
// before anything is asked of the network.
inline constexpr std::string_view kNoReleaseSource =
    "This build has no release source set, so it cannot check for or download launcher updates.";

// The release client's user agent; "{}" is the launcher's version.
inline constexpr std::string_view kReleaseUserAgent = "Velmo-Launcher/{}";

}  // namespace velmo

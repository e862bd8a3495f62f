// The release source the tests build with: the code-hosting service's own host names, which the
// loopback server answers through curl's connect-to mapping, and a repository and mirror of the
// tests' own. The launcher's built-in table leaves both unset.
#pragma once

#include "main/release_hosts.hpp"

namespace velmo::test {

inline constexpr ReleaseHosts kTestReleaseHosts{
    .web_host = kReleaseHosts.web_host,
    .api_host = kReleaseHosts.api_host,
    .asset_hosts = kReleaseHosts.asset_hosts,
    .repository = "velmo-launcher/velmo",
    .mirror_prefix = "https://dl.velmo-launcher.org/launcher/velmo/releases/download/",
};

}  // namespace velmo::test

// Addresses on services the project does not own: the launcher's release repository, its
// mirror, the community and project pages, the benchmark tool's repository and the digest of its
// release archive. They are build settings (CMake cache entries of the
// same names), "not set" unless a release build sets them, because whoever registered an
// invented account there could otherwise publish an "update" that passes every check. What
// needs an unset one says so and requests nothing.
#pragma once

#include <string_view>

#ifndef VELMO_RELEASE_REPOSITORY
#define VELMO_RELEASE_REPOSITORY "not set"
#endif
#ifndef VELMO_RELEASE_MIRROR
#define VELMO_RELEASE_MIRROR "not set"
#endif
#ifndef VELMO_BENCHMARK_TOOL_LINK
#define VELMO_BENCHMARK_TOOL_LINK "not set"
#endif
#ifndef VELMO_BENCHMARK_TOOL_REPOSITORY
#define VELMO_BENCHMARK_TOOL_REPOSITORY "not set"
#endif
#ifndef VELMO_BENCHMARK_TOOL_SHA256
#define VELMO_BENCHMARK_TOOL_SHA256 "not set"
#endif
#ifndef VELMO_COMMUNITY_LINK
#define VELMO_COMMUNITY_LINK "not set"
#endif

namespace velmo {

inline constexpr std::string_view kNotSet = "not set";

constexpr bool is_set(std::string_view value) { return !value.empty() && value != kNotSet; }

// owner/name of the launcher's repository on the code-hosting service.
inline constexpr std::string_view kReleaseRepository = VELMO_RELEASE_REPOSITORY;
// "https://", the mirror's host, two folders, "/releases/download/".
inline constexpr std::string_view kReleaseMirror = VELMO_RELEASE_MIRROR;
// The benchmark tool's project page.
inline constexpr std::string_view kBenchmarkToolLink = VELMO_BENCHMARK_TOOL_LINK;
// The benchmark tool's repository: "https://", the host, the account and the repository's name,
// under which its releases are published.
inline constexpr std::string_view kBenchmarkToolRepository = VELMO_BENCHMARK_TOOL_REPOSITORY;
// The SHA-256 of the tool's release archive, 64 hexadecimal digits.
inline constexpr std::string_view kBenchmarkToolSha256 = VELMO_BENCHMARK_TOOL_SHA256;
// The player community's invitation.
inline constexpr std::string_view kCommunityLink = VELMO_COMMUNITY_LINK;

}  // namespace velmo

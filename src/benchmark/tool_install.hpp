// The benchmark tool, Nevrel, of one pinned version, kept complete in the data folder's
// `benchmark-tools` folder. When it is absent its release archive is downloaded from the tool's
// repository, proven against the pinned digest, extracted into a temporary folder beside the
// target with every entry's path checked, and moved into place whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "main/build_settings.hpp"
#include "main/error.hpp"

namespace velmo::benchmark {

// The tool's folder, the archive's top folder and the name its download is reported under.
inline constexpr std::string_view kToolName = "nevrel-v0.7.2-win-x64";
// For the download and for the hashing alike.
inline constexpr std::uint64_t kToolArchiveCap = 512ull * 1024 * 1024;

// Where the tool's archive comes from. Either value "not set" (the default of a build that was
// given none) refuses the installation before anything is requested; tests bring their own.
struct ToolSource {
  // "https://", the host, the account and the repository's name, without a final "/".
  std::string repository{kBenchmarkToolRepository};
  // The archive's SHA-256 as 64 hexadecimal digits, in either letter case.
  std::string sha256{kBenchmarkToolSha256};
};

std::filesystem::path benchmark_tools_folder(const std::filesystem::path& data_folder);
std::filesystem::path benchmark_tool_folder(const std::filesystem::path& data_folder);
// nevrel.exe, tools/nevrel.dll and manifest.json are all existing files there.
bool is_complete_tool_folder(const std::filesystem::path& folder);
// The release archive's address under the tool's repository.
std::string tool_archive_url(std::string_view repository);

// The complete tool folder, installed first when it is absent. A folder or file in its place
// that is not complete is never repaired: the player is asked to remove it.
Result<std::filesystem::path> ensure_benchmark_tool(const std::filesystem::path& data_folder,
                                                    const ToolSource& source = {});

}  // namespace velmo::benchmark

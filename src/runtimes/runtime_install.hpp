// Installing, importing and removing runtime packages. Every file is proven (length, SHA-256 and,
// where the row names one, the Authenticode signer of each .dll) in a temporary file beside its
// target, and only when all of a package's files passed are they renamed into place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/events.hpp"
#include "main/file_helpers.hpp"
#include "main/http.hpp"
#include "runtimes/runtime_status.hpp"

namespace velmo::runtimes {

inline constexpr std::string_view kRuntimeProgressEvent = "runtime-progress";

// What the workers read besides their arguments; tests bring their own table and clock.
struct RuntimeEnv {
  RuntimeTable table = runtime_packages();
  SteadyNow now;  // paces the download progress; empty: the steady clock
};

// A file of a package and the temporary file that holds its proven content.
struct VerifiedFile {
  const RuntimeFileSpec* spec;
  TempFile temp;
};

// Without an id: every package that is missing and not installed only on request, the failures
// gathered as "{title}: {error}" lines in table order; a package this build has no data for is
// skipped. With an id: that package, unless it is already verified.
Status install_runtime_packages(const App& app, const std::filesystem::path& core_folder,
                                const std::optional<std::string>& id, const RuntimeEnv& env = {});
// Files the player chose, each taken for the package file whose pin its digest equals, or for
// the package's archive.
Status import_runtime_files(const App& app, const std::filesystem::path& core_folder,
                            const std::string& id, const std::vector<std::filesystem::path>& files,
                            const RuntimeEnv& env = {});
// Only packages installed on request; files already gone are fine.
Status remove_runtime_package(const std::filesystem::path& core_folder, const std::string& id,
                              const RuntimeEnv& env = {});

// GETs `url` into a temporary file in `folder` under `cap`, sending `runtime-progress` under
// `label`: at 0 bytes, then at most every 100 ms, then once at the end.
struct DownloadedFile {
  TempFile temp;
  HashedCopy copy;  // its length and the digest taken as it was written
};
Result<DownloadedFile> download_runtime_file(const App& app, const HttpClient& client, std::string_view id,
                                             const std::filesystem::path& folder, std::string_view url,
                                             std::string_view label, std::uint64_t cap, const SteadyNow& now);

// Each .dll of the list must be signed, validly, by exactly `signer`; nothing is checked without one.
Status check_authenticode_signer(const std::vector<VerifiedFile>& files,
                                 const std::optional<std::string_view>& signer);

}  // namespace velmo::runtimes

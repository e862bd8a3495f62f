// The runtime packages the launcher knows: where each comes from, the folder beside the core it
// fills, and every file with its pinned length and SHA-256. Addresses and digests are build data:
// a value this build does not know is kNotSet, and whatever needs it fails closed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "main/error.hpp"
#include "main/runtime_file_spec.hpp"

namespace velmo::runtimes {

// Stands for an address or digest that only the outside world can supply. It is never a valid
// address nor 64 hexadecimal digits, so a check that overlooked it would still fail.
inline constexpr std::string_view kNotSet = "<not set>";
inline bool is_set(std::string_view value) { return value != kNotSet; }

// The cap of an archive that pins no size, and of a file that pins neither size nor limit.
inline constexpr std::uint64_t kArchiveCap = 512ull * 1024 * 1024;
inline constexpr std::uint64_t kFileCap = 192ull * 1024 * 1024;

// A ZIP file (a NuGet .nupkg is one too) whose entries are the package's files.
struct ArchiveSource {
  std::optional<std::uint64_t> size;
  std::string_view url;
  // Nothing for the packages whose archive carries no pin by design; their files' pins guard them.
  std::optional<std::string_view> sha256;
  std::string_view file_name;  // the archive's own name, for the player
};

// Each file fetched alone from base + "/" + its name.
struct FilesSource {
  std::string_view base;
};

using RuntimeSource = std::variant<ArchiveSource, FilesSource>;

struct RuntimePackageSpec {
  RuntimeSource source;
  std::string_view id;
  std::string_view title;
  std::string_view detail;
  std::string_view folder;  // relative to the core folder; empty is the core folder itself
  std::span<const RuntimeFileSpec> files;
  std::optional<std::string_view> license;  // a link name for open_link
  std::optional<std::string_view> signer;   // the Authenticode signer every .dll must carry
  bool on_request = false;
};

using RuntimeTable = std::span<const RuntimePackageSpec>;

// The ten packages, in the order of every list the launcher answers.
RuntimeTable runtime_packages();

// The file's byte cap: its size, else its limit, else 192 MiB.
std::uint64_t file_cap(const RuntimeFileSpec& file);
// The archive's cap: its size, else 512 MiB.
std::uint64_t archive_cap(const ArchiveSource& archive);

// The row of that exact id, or "Unknown runtime package".
Result<const RuntimePackageSpec*> find_runtime_package(RuntimeTable table, std::string_view id);

// What this build lacks to check the package's files or archive: the sentence for the player,
// or nothing when every pin is known.
std::optional<std::string> missing_pin(const RuntimePackageSpec& row);
// The same for a download: a missing pin first, then a missing address.
std::optional<std::string> missing_download_data(const RuntimePackageSpec& row);

}  // namespace velmo::runtimes

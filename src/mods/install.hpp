// Installing or updating one catalogue mod in the mods folder: every download verified by size
// and SHA-256, a plan of target paths refused as a whole when any path would leave the folder or
// land on a file the launcher did not write, every file written through a temporary file beside
// its target, the journal written before the first file moves (mods/journal.hpp), what the
// previous version wrote and the new one does not removed, and the record written last. Also the
// removals that an update and an uninstall share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "main/file_digest.hpp"
#include "main/http.hpp"
#include "mods/catalogue.hpp"
#include "mods/record.hpp"
#include "platform/file.hpp"

namespace velmo::mods {

struct InstallLimits {
  std::uint64_t download_cap = 512ull * 1024 * 1024;
  std::uint64_t hash_cap = 512ull * 1024 * 1024;
  std::uint64_t file_cap = 192ull * 1024 * 1024;  // every file written: exactly this passes
  std::uint64_t total_cap = 1024ull * 1024 * 1024;  // all files of one install together
};

// Gives an open file holding the asset's bytes, read from its start, with their digest when the
// download took it.
using DownloadAsset = std::function<Result<HashedFile>(const Asset&)>;

// The kept list: recorded paths of the previous version's files that the new version does not
// write and that were left in place because they no longer hold what the launcher wrote.
Result<std::vector<std::string>> install_mod_files(const Mod& mod, const std::filesystem::path& mods_folder,
                                                   const DownloadAsset& download, const ModFileOps& ops = {},
                                                   const InstallLimits& limits = {});

// Into an anonymous temporary file, reporting (bytes, announced length): 0 before the first read,
// then at most every 100 ms, and once when the body has ended.
Result<HashedFile> download_mod_asset(const HttpClient& client, const Asset& asset,
                                          const DownloadProgress& progress,
                                          std::uint64_t cap = InstallLimits{}.download_cap);

enum class Removal { gone, left };
// Deletes a recorded file only when it still holds what was written and lies inside the mods
// folder (`canonical_mods`, links resolved) by its real parent folder.
Result<Removal> remove_recorded_file(const std::filesystem::path& mods_folder,
                                     const std::filesystem::path& canonical_mods, const Written& file,
                                     const ModFileOps& ops = {}, std::uint64_t hash_cap = InstallLimits{}.hash_cap);
// Deepest first, each only when empty, a real folder and inside the mods folder; never fails.
void remove_recorded_dirs(const std::filesystem::path& mods_folder, const std::filesystem::path& canonical_mods,
                          const std::vector<std::string>& dirs, const ModFileOps& ops = {});

// The refusal of a mod with an asset whose digest is not pinned.
std::string not_yet_verified(const Mod& mod);
// The last four bytes are ".zip", ASCII case ignored.
bool is_zip_name(std::string_view name);
// The key is the rule's name or ends with "/" and the name, case ignored.
bool matches_file_rule(std::string_view key, std::string_view name);
// `inner` is `root` or lies inside it, compared part by part (ignoring case where the system's
// file names do).
bool path_within(const std::filesystem::path& inner, const std::filesystem::path& root);

}  // namespace velmo::mods

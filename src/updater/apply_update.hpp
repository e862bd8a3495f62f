// Applying a launcher update: the verified release archive's files written into the install
// folder, the running launcher swapped for the new one, which is then started while this one
// ends. Reading the archive, naming its entries and replacing one file are shared with the
// self-install.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "main/release_hosts.hpp"
#include "platform/detached_start.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "updater/release_check.hpp"

namespace velmo::updater {

inline constexpr std::string_view kCoreExe = "velmo.exe";
inline constexpr std::string_view kFormerCoreExe = "taverin.exe";
inline constexpr std::string_view kLauncherExe = "velmo-launcher.exe";
// No single file of a release is larger than this.
inline constexpr std::uint64_t kReleaseMemberLimit = 134'217'728;
// Nor are all of them together: each is staged on disk, and the disk is not bottomless either.
inline constexpr std::uint64_t kReleaseTotalLimit = 2ull * 1024 * 1024 * 1024;

struct ReleaseLimits {
  std::uint64_t member = kReleaseMemberLimit;
  std::uint64_t total = kReleaseTotalLimit;
};

// One member, staged in a temporary file that no name reaches, so that a release of any size
// costs the launcher a buffer's worth of memory and a stop at any moment leaves nothing behind.
struct ReleaseFile {
  std::filesystem::path path;  // relative, as release_entry_path gives it
  platform::File content;      // read from its start by whoever writes it out
  std::uint64_t size = 0;
  std::string sha256;          // lower-case hex
};

struct ReleaseContent {
  std::vector<ReleaseFile> files;        // in archive order
  std::optional<ReleaseFile> launcher;   // velmo-launcher.exe, kept apart from the files
};

// The relative path a release may install an archive entry at, or none for an entry that is
// no release file: the allowed top-level files, and anything below scripts/, licenses/ and
// shader-replace/. Names are compared exactly; "\" counts as "/".
std::optional<std::filesystem::path> release_entry_path(std::string_view name);

// Every release file of the archive, each streamed to its own temporary file (at most 128 MiB
// each, 2 GiB in all).
Result<ReleaseContent> read_release_archive(platform::File archive, const ReleaseLimits& limits = {});

// The renames and deletions of the file replacements, so that tests can fail each in turn.
struct FileOps {
  std::function<platform::FileError(const std::filesystem::path& from,
                                    const std::filesystem::path& to)>
      rename = platform::rename_replace;
  std::function<platform::FileError(const std::filesystem::path&)> remove;  // empty: the real one
  // The running launcher is replaced by one rename (where the system allows it) or two.
  bool rename_over_running = platform::kRenameOverRunningProgram;
};

// Writes the bytes over the target through a temporary file beside it. A target in use (the
// running core) is moved to its ".old" name first; whatever fails, the target is left whole,
// the old file or the new.
Status replace_file(const std::filesystem::path& target, std::string_view bytes,
                    const FileOps& ops = {});
// The same from a staged member, read from its start.
Status replace_file(const std::filesystem::path& target, platform::File& content, const FileOps& ops = {});

// Replaces the running launcher's executable, staged first as ".new" beside it. Where a running
// program's file may be renamed over (Linux), one rename puts the new one in place, so there is
// no moment without a launcher. Elsewhere the running one is moved to ".old" (it keeps running
// from there) and the new one into its place straight after; a stop between the two is repaired
// by the next start of either copy (repair_launcher_swap).
Status swap_launcher_exe(const std::filesystem::path& running, std::string_view bytes,
                         const FileOps& ops = {});
Status swap_launcher_exe(const std::filesystem::path& running, platform::File& content,
                         const FileOps& ops = {});

struct InstalledFiles {
  std::optional<ReleaseFile> launcher;  // the release's velmo-launcher.exe
  bool core_exe = false;                // velmo.exe was among the files
};

// Writes every release file of the archive into the install folder, velmo.exe first. Files
// written before a failure stay written.
Result<InstalledFiles> install_release_files(platform::File archive,
                                             const std::filesystem::path& install_folder,
                                             const FileOps& ops = {});

// What the update reaches outside itself, so that tests can stand in for it.
struct UpdateSeams {
  std::function<std::optional<std::filesystem::path>()> running_exe = platform::executable_path;
  std::function<platform::StartError(const std::filesystem::path& exe,
                                     const std::vector<std::filesystem::path>& args,
                                     const std::filesystem::path& working_dir)>
      start = platform::start_detached;
  ReleaseCheckCache* cache = nullptr;  // none: the run's own
  const ReleaseHosts* hosts = &kReleaseHosts;
  FileOps file_ops;
};

// Installs the release the check found into the install folder (that of `taverin_exe`, else the
// launcher's own), swaps the launcher, starts the new one and asks the application to end.
// Refused at once while another installation or a core operation runs. Any failure after the
// check forgets the checked release, so that the next check asks again.
Result<UpdateInfo> apply_update(const App& app, Launcher state, const std::filesystem::path& taverin_exe,
                                const UpdateSeams& seams = {});

// The command: the release's update record on success, by then the launcher is ending.
Result<nlohmann::ordered_json> install_update(const App& app, Launcher state,
                                              const std::filesystem::path& taverin_exe);

}  // namespace velmo::updater

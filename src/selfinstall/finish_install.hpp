// The installed launcher's first start after a self-install: removing the copy it replaced.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/process_args.hpp"
#include "selfinstall/relaunch.hpp"

namespace velmo::selfinstall {

// How long files still in use are tried again before they are left over.
inline constexpr std::chrono::seconds kRemovalTime{15};
inline constexpr std::chrono::milliseconds kRemovalRetryStep{200};

// The seam through which the removal deletes and waits, so tests can hold a file "in use" for a
// while on a clock of their own.
struct RemoveOps {
  std::function<std::error_code(const std::filesystem::path&)> remove;  // empty: the real delete
  std::function<std::chrono::steady_clock::time_point()> now;            // empty: steady clock
  std::function<void(std::chrono::milliseconds)> sleep;                  // empty: real sleep
};

// Deletes the file, trying again every 200 ms until the deadline; a file already gone is done.
Status remove_file_with_retry(const std::filesystem::path& path,
                              std::chrono::steady_clock::time_point deadline, const RemoveOps& ops = {});

// Appends the folder and every folder below it, links never entered.
void list_dirs_recursive(const std::filesystem::path& folder, std::vector<std::filesystem::path>& out);

// Removes the old copy: in copy mode the release files identical to the installed ones and the
// folders this empties, in download mode the old executable when it is unchanged.
Status remove_old_copy(const RelaunchInfo& info, const std::filesystem::path& installed_dir,
                       std::chrono::steady_clock::duration allowed, const RemoveOps& ops = {});

// The command's body over what a process gives it: null after the first call or without
// relaunch arguments; otherwise {installedDir, leftover}.
Result<nlohmann::ordered_json> finish_self_install_with(std::atomic<bool>& ran,
                                                        std::span<const NativeArg> args,
                                                        const std::optional<std::filesystem::path>& exe,
                                                        const RemoveOps& ops = {});

}  // namespace velmo::selfinstall

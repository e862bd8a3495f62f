// The portable steps of start-up and shut-down: what the window shell's setup hook and its close
// handler do apart from the window itself.
#pragma once

#include <chrono>

#include <filesystem>

#include "main/data_folder.hpp"
#include "main/error.hpp"
#include "main/launcher_state.hpp"

namespace velmo {

// Deletes what an earlier update left beside the running executable. Never fails: a leftover
// that cannot be deleted now is tried again at the next start.
// First repairs a swap of the launcher's executable that a stop cut short (repair_launcher_swap).
void remove_update_leftovers();
void remove_update_leftovers_of(const std::filesystem::path& exe);

// A stop between the two renames of a launcher swap leaves no launcher under its name, only its
// ".old" and ".new" copies. Started as any of them (`exe`), the launcher puts the new copy in
// place, else the old one. Nothing changes while a file stands under the name.
void repair_launcher_swap(const std::filesystem::path& exe);

// The web view's own data (storage, caches) inside the data folder.
std::filesystem::path webview_data_folder(const std::filesystem::path& data_folder);

// Chooses the data folder, creates its `webview` folder and makes the state every command
// reaches. Fails when the data folder cannot be chosen or created.
Result<Launcher> prepare_state(const DataFolderFacts& facts);

// The window was asked to close: stop the running core operation and ask a running benchmark
// to stop, waiting (at most `tool_grace`) until the benchmark tool's processes have ended. The
// close itself goes ahead.
void handle_window_close(Launcher& state, std::chrono::milliseconds tool_grace = std::chrono::seconds(5));

}  // namespace velmo

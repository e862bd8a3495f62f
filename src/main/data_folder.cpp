/*
 * Gathers facts from the disk and the system in one function and turns them into a folder in the
 * other; a probe that fails leaves its fact false or empty, so the next rule decides.
 */
#include "main/data_folder.hpp"

#include <system_error>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace velmo {

Result<std::filesystem::path> choose_data_folder(const DataFolderFacts& facts) {
  if (facts.exe_folder && facts.portable_marker_is_file) return *facts.exe_folder;
  if (facts.fixed_root_is_folder) {
    return std::filesystem::path(fixed_data_folder());
  }
  if (facts.roaming_app_data) return *facts.roaming_app_data / kAppIdentifier;
  return fail("unknown path");
}

DataFolderFacts probe_data_folder_facts() {
  DataFolderFacts facts;
  std::error_code ec;
  if (auto exe = platform::executable_path(); exe && exe->has_parent_path()) {
    facts.exe_folder = exe->parent_path();
    // With the error code passed in, a file that cannot be examined counts as absent instead of
    // throwing.
    facts.portable_marker_is_file =
        std::filesystem::is_regular_file(*facts.exe_folder / kPortableMarker, ec);
  }
#ifdef _WIN32
  facts.fixed_root_is_folder = std::filesystem::is_directory(kFixedDataRoot, ec);
#endif
  facts.roaming_app_data = platform::roaming_app_data();
  return facts;
}

}  // namespace velmo

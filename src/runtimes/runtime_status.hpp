// What the runtime packages look like on disk: each file present and matching its pin, present
// and different, present with no pin in this build to check it against, or absent. Nothing is cached; every check reads the files again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtimes/runtime_table.hpp"

namespace velmo::runtimes {

// present: every file is there, none fails a pin this build has, and at least one has no digest
// here, so it can be neither proven right nor offered again.
enum class RuntimeStatus { verified, installed, present, missing };

struct RuntimePackage {
  const RuntimePackageSpec* row = nullptr;
  RuntimeStatus status = RuntimeStatus::missing;
  std::vector<std::string> missing;     // absent files' names, in table order
  std::vector<std::string> mismatched;  // present files that fail a pin, in table order
};

// The package's folder beside the core.
std::filesystem::path package_folder(const std::filesystem::path& core_folder,
                                     const RuntimePackageSpec& row);

// Checks every file of the row in its folder (size where pinned, then SHA-256 under the file's
// cap). Never fails: what cannot be read counts as not matching, a folder where a file belongs
// as absent.
RuntimePackage verify_runtime_package(const std::filesystem::path& core_folder,
                                      const RuntimePackageSpec& row);
// Without a core folder, every file is absent.
RuntimePackage runtime_package_row(const std::optional<std::filesystem::path>& core_folder,
                                   const RuntimePackageSpec& row);

// The record the page receives. Beside the fixed keys, "unavailable" is null or the sentence
// saying which address or digest this build lacks for the package.
nlohmann::ordered_json runtime_package_json(const RuntimePackage& package);
// One record per row, in table order.
nlohmann::ordered_json runtime_status_list(const std::optional<std::filesystem::path>& core_folder,
                                           RuntimeTable table);

}  // namespace velmo::runtimes

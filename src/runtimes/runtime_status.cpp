/*
 * Compares the files on disk with the pins in the table and turns the result into the JSON records
 * for the page. check_file judges one file, verify_runtime_package gathers those answers into two
 * lists and one status, and the JSON functions only format them. The installer uses the same lists
 * and status to decide what to fetch.
 */
#include "runtimes/runtime_status.hpp"

#include <system_error>

#include "main/file_digest.hpp"
#include "main/text.hpp"
#include "settings/validation.hpp"

namespace velmo::runtimes {
namespace fs = std::filesystem;

namespace {

enum class FileCheck { matches, differs, unpinned };

// A file is only measured against the pins this build has: without a digest, a length that is
// pinned may still prove it wrong, but nothing can prove it right.
FileCheck check_file(const fs::path& path, const RuntimeFileSpec& spec) {
  // A wrong length settles the matter without reading the content, which spares hashing a file of
  // hundreds of megabytes. A length that cannot be read counts as different.
  if (spec.size) {
    std::error_code ec;
    auto length = fs::file_size(path, ec);
    if (ec || length != *spec.size) return FileCheck::differs;
  }
  if (!is_set(spec.sha256)) return FileCheck::unpinned;
  platform::File file;
  // open_read returns an error when it fails, so this branch is the failure.
  if (platform::File::open_read(path, file)) return FileCheck::differs;
  // The limit is the one used for downloading the file. A digest that cannot be taken counts as
  // different.
  auto digest = sha256_file_limited(std::move(file), file_cap(spec));
  return digest && digest->size() == spec.sha256.size() && equals_ignore_ascii_case(*digest, spec.sha256)
             ? FileCheck::matches
             : FileCheck::differs;
}

std::string_view status_text(RuntimeStatus s) {
  switch (s) {
    case RuntimeStatus::verified: return "Verified";
    case RuntimeStatus::installed: return "Installed";
    case RuntimeStatus::present: return "Present";
    case RuntimeStatus::missing: break;
  }
  return "Missing";
}

}  // namespace

// A row with an empty folder name, such as sdl, lives directly beside the core.
fs::path package_folder(const fs::path& core_folder, const RuntimePackageSpec& row) {
  if (row.folder.empty()) return core_folder;
  return core_folder / utf8_path(row.folder);
}

RuntimePackage verify_runtime_package(const fs::path& core_folder, const RuntimePackageSpec& row) {
  RuntimePackage out{.row = &row};
  const fs::path folder = package_folder(core_folder, row);
  bool unpinned = false;
  for (const auto& file : row.files) {
    const fs::path path = folder / utf8_path(file.name);
    if (!is_regular_file_at(path)) {
      out.missing.emplace_back(file.name);
      continue;
    }
    switch (check_file(path, file)) {
      case FileCheck::matches: break;
      case FileCheck::differs: out.mismatched.emplace_back(file.name); break;
      case FileCheck::unpinned: unpinned = true; break;
    }
  }
  // The order sets the precedence: one absent file outweighs any mismatch, and a mismatch
  // outweighs an unpinned file. With one file absent and another different the status is
  // `missing`, yet both lists are filled, so an install by id can replace both.
  out.status = !out.missing.empty()      ? RuntimeStatus::missing
               : !out.mismatched.empty() ? RuntimeStatus::installed
               : unpinned                ? RuntimeStatus::present
                                         : RuntimeStatus::verified;
  return out;
}

RuntimePackage runtime_package_row(const std::optional<fs::path>& core_folder,
                                   const RuntimePackageSpec& row) {
  if (core_folder) return verify_runtime_package(*core_folder, row);
  // The status keeps its default, `missing`, to agree with the list filled below.
  RuntimePackage out{.row = &row};
  for (const auto& file : row.files) out.missing.emplace_back(file.name);
  return out;
}

// `package.row` must be set, as both functions above do. The reason for "unavailable" comes from
// the same test the installer applies before downloading.
nlohmann::ordered_json runtime_package_json(const RuntimePackage& package) {
  const RuntimePackageSpec& row = *package.row;
  nlohmann::ordered_json j;
  j["id"] = row.id;
  j["title"] = row.title;
  j["detail"] = row.detail;
  j["folder"] = row.folder;
  j["status"] = status_text(package.status);
  j["missing"] = package.missing;
  j["mismatched"] = package.mismatched;
  j["onRequest"] = row.on_request;
  j["license"] = row.license ? nlohmann::ordered_json(*row.license) : nlohmann::ordered_json(nullptr);
  auto lacking = missing_download_data(row);
  j["unavailable"] = lacking ? nlohmann::ordered_json(*lacking) : nlohmann::ordered_json(nullptr);
  return j;
}

nlohmann::ordered_json runtime_status_list(const std::optional<fs::path>& core_folder,
                                           RuntimeTable table) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& row : table) list.push_back(runtime_package_json(runtime_package_row(core_folder, row)));
  return list;
}

}  // namespace velmo::runtimes

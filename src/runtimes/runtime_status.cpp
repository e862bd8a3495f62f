#include "runtimes/runtime_status.hpp"

#include <system_error>

#include "main/file_digest.hpp"
#include "main/text.hpp"
#include "settings/validation.hpp"

namespace velmo::runtimes {
namespace fs = std::filesystem;

namespace {

bool file_matches(const fs::path& path, const RuntimeFileSpec& spec) {
  if (spec.size) {
    std::error_code ec;
    auto length = fs::file_size(path, ec);
    if (ec || length != *spec.size) return false;
  }
  platform::File file;
  if (platform::File::open_read(path, file)) return false;
  auto digest = sha256_file_limited(std::move(file), file_cap(spec));
  return digest && digest->size() == spec.sha256.size() &&
         equals_ignore_ascii_case(*digest, spec.sha256);
}

std::string_view status_text(RuntimeStatus s) {
  switch (s) {
    case RuntimeStatus::verified: return "Verified";
    case RuntimeStatus::installed: return "Installed";
    case RuntimeStatus::missing: break;
  }
  return "Missing";
}

}  // namespace

fs::path package_folder(const fs::path& core_folder, const RuntimePackageSpec& row) {
  if (row.folder.empty()) return core_folder;
  return core_folder / utf8_path(row.folder);
}

RuntimePackage verify_runtime_package(const fs::path& core_folder, const RuntimePackageSpec& row) {
  RuntimePackage out{.row = &row};
  const fs::path folder = package_folder(core_folder, row);
  for (const auto& file : row.files) {
    const fs::path path = folder / utf8_path(file.name);
    if (!is_regular_file_at(path)) {
      out.missing.emplace_back(file.name);
    } else if (!file_matches(path, file)) {
      out.mismatched.emplace_back(file.name);
    }
  }
  out.status = !out.missing.empty()      ? RuntimeStatus::missing
               : !out.mismatched.empty() ? RuntimeStatus::installed
                                         : RuntimeStatus::verified;
  return out;
}

RuntimePackage runtime_package_row(const std::optional<fs::path>& core_folder,
                                   const RuntimePackageSpec& row) {
  if (core_folder) return verify_runtime_package(*core_folder, row);
  RuntimePackage out{.row = &row};
  for (const auto& file : row.files) out.missing.emplace_back(file.name);
  return out;
}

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

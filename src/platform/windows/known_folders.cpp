#include "platform/known_folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/environment.hpp"
#include "platform/windows/text.hpp"

namespace velmo::platform {
namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  std::optional<std::filesystem::path> result;
  if (SUCCEEDED(hr) && raw != nullptr && raw[0] != L'\0') result = std::filesystem::path(raw);
  CoTaskMemFree(raw);  // owed even when the call failed
  return result;
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data() { return known_folder(FOLDERID_RoamingAppData); }
std::optional<std::filesystem::path> local_app_data() { return known_folder(FOLDERID_LocalAppData); }
std::optional<std::filesystem::path> home_folder() { return known_folder(FOLDERID_Profile); }
std::optional<std::filesystem::path> desktop_folder() { return known_folder(FOLDERID_Desktop); }
std::optional<std::filesystem::path> system_drive_root() {
  auto drive = get_env("SystemDrive");
  std::wstring root = drive && !drive->empty() ? win::widen(*drive) : L"C:";
  return std::filesystem::path(root + L"\\");
}
std::optional<std::filesystem::path> start_menu_programs() { return known_folder(FOLDERID_Programs); }

}  // namespace velmo::platform

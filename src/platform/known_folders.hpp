// The user's well-known folders. Each is empty when the system cannot name it.
#pragma once

#include <filesystem>
#include <optional>

namespace velmo::platform {

// Per-user roaming settings (Windows RoamingAppData; here the XDG configuration folder).
std::optional<std::filesystem::path> roaming_app_data();
// Per-user local data (Windows LocalAppData; here the XDG data folder).
std::optional<std::filesystem::path> local_app_data();
std::optional<std::filesystem::path> home_folder();
std::optional<std::filesystem::path> desktop_folder();
// The root of the system drive ("C:\\" from SystemDrive on Windows). Here there are no drive
// letters, so the home folder stands in: a folder "Velmo" under it means ~/Velmo.
std::optional<std::filesystem::path> system_drive_root();
// Where menu shortcuts go (the Start menu's Programs; here the applications folder).
std::optional<std::filesystem::path> start_menu_programs();

}  // namespace velmo::platform

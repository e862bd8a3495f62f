#include "selfinstall/install_location.hpp"

#include <algorithm>
#include <system_error>

#include "main/release_hosts.hpp"
#include "main/text.hpp"
#include "main/windows_paths.hpp"
#include "platform/disk_space.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/text_case.hpp"
#include "settings/machine.hpp"

namespace velmo::selfinstall {
namespace fs = std::filesystem;
namespace {

using Env = std::function<std::optional<std::string>(const std::string&)>;

std::optional<std::string> env_value(const Env& env, const std::string& name) {
  if (!env) return std::nullopt;
  auto v = env(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

template <class F>
auto ask(const F& f) -> decltype(f()) {
  if (!f) return {};
  return f();
}

std::string shown(const fs::path& p) { return to_valid_utf8(path_text(p)); }

bool has_core_beside(const fs::path& folder) {
  std::error_code ec;
  for (std::string_view name : kCoreFileNames) {
    if (fs::is_regular_file(folder / name, ec)) return true;
  }
  return false;
}

fs::path default_install_dir(const LauncherLocation& l) {
  if (l.system_drive_root && !l.system_drive_root->empty()) return *l.system_drive_root / kInstallFolderName;
  if (!l.drives.empty()) return l.drives.front().root / kInstallFolderName;
  return {};
}

const char* mode_text(SelfInstallMode m) { return m == SelfInstallMode::copy ? "copy" : "download"; }

}  // namespace

nlohmann::ordered_json to_json_value(const SelfInstallStatus& s) {
  using Json = nlohmann::ordered_json;
  Json drives = Json::array();
  for (const DriveInfo& d : s.drives) {
    drives.push_back(Json{{"root", shown(d.root)}, {"freeBytes", d.freeBytes}, {"totalBytes", d.totalBytes}});
  }
  Json j;
  j["state"] = s.state;
  j["mode"] = s.mode ? Json(mode_text(*s.mode)) : Json(nullptr);
  j["defaultDir"] = shown(s.defaultDir);
  j["currentDir"] = shown(s.currentDir);
  j["drives"] = std::move(drives);
  j["lowSpaceBytes"] = s.lowSpaceBytes;
  j["inPlace"] = s.inPlace;
  j["exeName"] = s.exeName;
  return j;
}

std::optional<DriveInfo> fixed_drive_info(int index) {
  std::string root = windows_drive_root(index);
  if (root.empty() || !platform::is_fixed_drive(utf8_path(root))) return std::nullopt;
  auto space = platform::disk_space(utf8_path(root));
  if (!space) return std::nullopt;
  return DriveInfo{utf8_path(root), space->free_bytes, space->total_bytes};
}

std::vector<DriveInfo> fixed_drives() {
  std::vector<DriveInfo> out;
#ifdef _WIN32
  const std::uint32_t mask = platform::logical_drive_mask();
  for (int i = 0; i < 26; ++i) {
    if ((mask >> i) & 1u) {
      if (auto d = fixed_drive_info(i)) out.push_back(std::move(*d));
    }
  }
#else
  std::vector<fs::path> roots = local_drive_roots().roots;
  std::sort(roots.begin(), roots.end());
  for (const fs::path& root : roots) {
    if (auto space = platform::disk_space(root)) out.push_back({root, space->free_bytes, space->total_bytes});
  }
#endif
  return out;
}

LocationSources LocationSources::real() {
  LocationSources s;
  s.executable = [] { return platform::executable_path(); };
  s.env = [](const std::string& name) { return platform::get_env(name); };
  s.system_temp = []() -> std::optional<fs::path> {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
  };
  s.system_drive_root = [] { return platform::system_drive_root(); };
  s.local_app_data = [] { return platform::local_app_data(); };
  s.fixed_drives = [] { return selfinstall::fixed_drives(); };
  s.can_download = is_set(kReleaseHosts.repository);
  return s;
}

Result<LauncherLocation> probe_launcher_location(const std::string& install_dir, const LocationSources& s) {
  auto exe = ask(s.executable);
  if (!exe || exe->empty()) {
    return fail(Error("The system does not tell where the running program lies").context("Locating the launcher's exe"));
  }
  LauncherLocation l;
  l.exe = std::move(*exe);
  if (auto t = ask(s.system_temp); t && !t->empty()) l.temp_dirs.push_back(std::move(*t));
  for (const char* name : {"TEMP", "TMP"}) {
    if (auto v = env_value(s.env, name)) l.temp_dirs.push_back(utf8_path(*v));
  }
  for (const char* name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    if (auto v = env_value(s.env, name)) l.sync_dirs.push_back(utf8_path(*v));
  }
  if (l.exe.has_parent_path()) {
    std::error_code ec;
    l.portable = fs::is_regular_file(l.exe.parent_path() / "launcher-config.json", ec);
  }
  if (auto root = ask(s.system_drive_root); root && !root->empty()) l.system_drive_root = std::move(*root);
  l.drives = ask(s.fixed_drives);
  if (auto lad = ask(s.local_app_data); lad && !lad->empty()) l.local_app_data = std::move(*lad);
  if (!install_dir.empty()) l.install_dir = utf8_path(install_dir);
  l.can_download = s.can_download;
  return l;
}

Result<LauncherLocation> probe_launcher_location(const std::string& install_dir) {
  return probe_launcher_location(install_dir, LocationSources::real());
}

namespace {

constexpr std::string_view kAlreadyInstalled = "Velmo is already installed";

// The status, and when nothing is offered, the sentence that says why.
std::pair<SelfInstallStatus, std::string_view> decide_self_install(const LauncherLocation& l) {
  SelfInstallStatus s;
  s.defaultDir = default_install_dir(l);
  s.currentDir = l.exe.parent_path();
  s.exeName = shown(l.exe.filename());
  s.drives = l.drives;
  auto decide = [&](std::string state, std::string_view why, std::optional<SelfInstallMode> mode = std::nullopt,
                    bool in_place = false) {
    s.state = std::move(state);
    s.mode = mode;
    s.inPlace = in_place;
    return std::pair{s, why};
  };
  auto skip = [&](std::string_view why) { return decide("skip", why); };
  if (s.defaultDir.empty()) return skip("The folder Velmo installs into could not be found on this PC.");
  if (s.currentDir.empty()) return skip("The folder Velmo runs from could not be found.");
  if (l.portable) {
    return skip("This copy of Velmo keeps its settings beside it (launcher-config.json), so it stays where it is.");
  }
  const bool core = has_core_beside(s.currentDir);
  if (same_normalized_path(s.currentDir, s.defaultDir) ||
      (l.install_dir && same_normalized_path(s.currentDir, *l.install_dir))) {
    if (core) return decide("installed", kAlreadyInstalled);
    return l.can_download ? decide("offer", "", SelfInstallMode::download, true) : skip(kNoReleaseSource);
  }
  if (core) {
    // Exactly the name the copy takes along: a release file by any other spelling is not one.
    std::string name = path_text(l.exe.filename());
    if (name == kLauncherFileName) return decide("offer", "", SelfInstallMode::copy);
    return skip("Velmo copies itself only as velmo-launcher.exe: give the file that name, then try again.");
  }
  for (const fs::path& temp : l.temp_dirs) {
    if (within_normalized_path(s.currentDir, temp)) {
      return decide("extractZip", "Velmo runs from a temporary folder: extract the whole zip into a folder of its own, then start Velmo from there.");
    }
  }
  return l.can_download ? decide("offer", "", SelfInstallMode::download) : skip(kNoReleaseSource);
}

}  // namespace

SelfInstallStatus self_install_status(const LauncherLocation& l) { return decide_self_install(l).first; }

std::string why_not_offered(const LauncherLocation& l) { return std::string(decide_self_install(l).second); }

nlohmann::ordered_json self_install_answer(const std::string& install_dir, const LocationSources& sources) {
  auto location = probe_launcher_location(install_dir, sources);
  if (!location) return to_json_value(skip_status());
  return to_json_value(self_install_status(*location));
}

nlohmann::ordered_json self_install_answer(const std::string& install_dir) {
  return self_install_answer(install_dir, LocationSources::real());
}

std::vector<fs::path> system_install_folders(const Env& env) {
  std::vector<fs::path> out;
#ifdef _WIN32
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot", "windir"}) {
    if (auto v = env_value(env, name)) out.push_back(utf8_path(*v));
  }
#else
  (void)env;
  for (const char* p : {"/usr", "/etc", "/opt", "/bin", "/sbin", "/lib", "/boot", "/var"}) out.emplace_back(p);
#endif
  return out;
}

std::vector<fs::path> system_install_folders() {
  return system_install_folders([](const std::string& name) { return platform::get_env(name); });
}

Result<std::string> resolve_install_dir(std::string_view chosen, const LauncherLocation& l, SelfInstallMode mode,
                                        const std::vector<fs::path>& system_folders, const PathRules& rules) {
  const PathStyle style = rules.style;
  if (!is_full_path(chosen, style)) return fail(fmt::format("Choose a full folder path ({} is not one)", to_valid_utf8(chosen)));

  std::string last = last_name_text(chosen, style);
  std::string dir = is_valid_utf8(last) && equals_ignore_ascii_case(last, kInstallFolderName)
                        ? std::string(chosen)
                        : join_text(chosen, kInstallFolderName, style);
  auto within = [&](const fs::path& folder) { return within_normalized_path(dir, path_text(folder), rules); };
  const std::string shown_dir = to_valid_utf8(dir);

  for (const fs::path& f : system_folders) {
    if (within(f)) {
      return fail(fmt::format("Velmo cannot be installed in {}: Program Files and Windows' folders need "
                              "administrator rights. Choose a folder of your own.",
                              shown_dir));
    }
  }
  const std::string synchronised = fmt::format(
      "{} is in a synchronised folder (OneDrive): the 15 GB shader cache and the saves would be uploaded. "
      "Choose a folder outside it.",
      shown_dir);
  for (const fs::path& f : l.sync_dirs) {
    if (within(f)) return fail(synchronised);
  }
  for (const std::string& name : path_names(dir, style)) {
    std::string lower = platform::unicode_lower(to_valid_utf8(name));
    if (lower == "dropbox" || lower.starts_with("onedrive")) return fail(synchronised);
  }
  if (l.local_app_data) {
    std::string old = join_text(join_text(path_text(*l.local_app_data), "Programs", style), kInstallFolderName, style);
    if (within_normalized_path(dir, old, rules)) {
      return fail(fmt::format(
          "{} is the old Velmo launcher's folder (v1.5, with its own uninstaller): choose another folder.",
          shown_dir));
    }
  }
  if (mode == SelfInstallMode::copy) {
    std::string current = parent_text(path_text(l.exe), style);
    if (!same_normalized_path(dir, current, rules) && within_normalized_path(dir, current, rules)) {
      return fail(fmt::format("{} is inside the folder Velmo runs from now: choose another folder.", shown_dir));
    }
  }
  return dir;
}

Result<fs::path> resolve_install_dir(std::string_view chosen, const LauncherLocation& location, SelfInstallMode mode,
                                     const std::vector<fs::path>& system_folders) {
  auto dir = resolve_install_dir(chosen, location, mode, system_folders, PathRules::native());
  if (!dir) return fail(std::move(dir.error()));
  return utf8_path(*dir);
}

Result<nlohmann::ordered_json> install_target(std::string_view chosen, const std::string& install_dir,
                                              const LocationSources& sources,
                                              const std::vector<fs::path>& system_folders) {
  auto location = probe_launcher_location(install_dir, sources);
  if (!location) return fail(std::move(location.error()));
  SelfInstallStatus status = self_install_status(*location);
  if (!status.mode) return fail(why_not_offered(*location));
  auto dir = resolve_install_dir(chosen, *location, *status.mode, system_folders);
  if (!dir) return fail(std::move(dir.error()));
  std::string text = path_text(*dir);
  if (!is_valid_utf8(text)) return fail("path contains invalid UTF-8 characters");
  nlohmann::ordered_json j;
  j["dir"] = text;
  auto free = platform::free_space_bytes(*dir);
  j["freeBytes"] = free ? nlohmann::ordered_json(*free) : nlohmann::ordered_json(nullptr);
  return j;
}

}  // namespace velmo::selfinstall

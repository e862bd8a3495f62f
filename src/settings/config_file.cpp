/*
 * Loads, corrects, defaults and saves the launcher's configuration, and gathers the front end's
 * first answer. load_config parses the file and runs it through normalise, which may search for
 * the game folder; with no file, make_default_config builds the record from what the machine
 * offers. Saves validate first and replace the file atomically; save_config also holds the
 * settings lock while it writes.
 */
#include "settings/config_file.hpp"

#include <algorithm>
#include <system_error>

#include "main/hardware_probe.hpp"
#include "main/text.hpp"
#include "main/windows_helpers.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "settings/config_json.hpp"
#include "settings/game_files.hpp"
#include "settings/setting_specs.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

// A variable set to empty text counts as not set.
std::optional<std::string> env_set(const Machine& m, const std::string& name) {
  auto v = m.env(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::optional<fs::path> launcher_folder(const Machine& m) {
  auto exe = m.executable();
  if (!exe) return std::nullopt;
  fs::path parent = exe->parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

// Corrects a loaded configuration in place and tells whether anything changed, so load_config
// rewrites the file only when needed. A language outside kLanguages becomes empty, and an hdr of
// "default" becomes "off".
bool normalise(Config& c, const GameDirSearch& s) {
  bool changed = false;
  if (forget_launcher_as_core(c.paths)) changed = true;
  if (!c.language.empty() &&
      std::find(std::begin(kLanguages), std::end(kLanguages), c.language) == std::end(kLanguages)) {
    c.language.clear();
    changed = true;
  }
  if (c.launch.hdr == "default") {
    c.launch.hdr = "off";
    changed = true;
  }
  // A worker count outside the limits moves to the nearer one instead of failing the load.
  if (auto workers = std::clamp(c.launch.subrenderWorkers, kMinSubrenderWorkers, kMaxSubrenderWorkers);
      workers != c.launch.subrenderWorkers) {
    c.launch.subrenderWorkers = workers;
    changed = true;
  }
  if (c.paths.gameDir.empty()) {
    if (auto found = discover_game_folder(s)) {
      c.paths.gameDir = path_text(*found);
      changed = true;
    }
  }
  // A stored folder that no longer passes as the game's is searched for again, unless the check is
  // switched off or the environment names the folder. When nothing is found, the stored path
  // stays.
  if (!s.skip_check && !file_check_skipped(c.launch.advanced, std::nullopt) && !s.env_game_dir &&
      !c.paths.gameDir.empty() && !is_game_folder(s, utf8_path(c.paths.gameDir))) {
    if (auto found = rediscover_game_folder(s)) {
      c.paths.gameDir = path_text(*found);
      changed = true;
    }
  }
  return changed;
}

}  // namespace

Machine Machine::real() {
  Machine m;
  m.env = [](const std::string& name) { return platform::get_env(name); };
  m.working_folder = []() -> std::optional<fs::path> {
    std::error_code ec;
    auto p = fs::current_path(ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
  };
  m.executable = [] { return platform::executable_path(); };
  m.user_folder = [] { return platform::home_folder(); };
  m.drives = [] { return local_drive_roots(); };
  m.local_app_data = [] { return platform::local_app_data(); };
  m.roaming_app_data = [] { return platform::roaming_app_data(); };
  m.system_drive_root = [] { return platform::system_drive_root(); };
  m.vram_bytes = [] { return probe_hardware().vram_bytes; };
  return m;
}

fs::path config_path(const fs::path& folder) { return folder / kConfigFileName; }

// For dataDir and cacheDir the environment variable wins, then a folder found on disk, then a
// subfolder of `folder`. gameDir is settled first because the searches for the core and the data
// folder use it. Nothing is saved here.
Config make_default_config(const fs::path& folder, const GameDirSearch& s,
                           std::optional<std::uint64_t> vram, const Machine& m) {
  Config c;
  auto working = m.working_folder();
  auto launcher = launcher_folder(m);

  if (s.env_game_dir) {
    c.paths.gameDir = path_text(*s.env_game_dir);
  } else if (auto found = discover_game_folder(s)) {
    c.paths.gameDir = path_text(*found);
  }
  std::optional<fs::path> game;
  if (!c.paths.gameDir.empty()) game = utf8_path(c.paths.gameDir);

  if (auto core = find_core_exe(launcher, working, game)) c.paths.taverinExe = path_text(*core);

  if (auto v = env_set(m, "TAVERIN_DATA_DIR")) {
    c.paths.dataDir = *v;
  } else if (auto found = find_data_dir(launcher)) {
    c.paths.dataDir = path_text(*found);
  } else if (game && holds_title_folder(*game / "data")) {
    c.paths.dataDir = path_text(*game / "data");
  } else {
    c.paths.dataDir = path_text(folder / "data");
  }

  if (auto v = env_set(m, "TAVERIN_CACHE_DIR")) {
    c.paths.cacheDir = *v;
  } else if (auto base = find_cache_base(launcher)) {
    c.paths.cacheDir = path_text(*base / "cache");
  } else {
    c.paths.cacheDir = path_text(folder / "cache");
  }

  if (auto v = env_set(m, "TAVERIN_SHADER_REPLACE")) c.paths.shaderReplace = *v;

  c.launch = default_launch_options();
  constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
  // The limit is inclusive: a card reporting 12 GiB gives 12.0 and gets series-x, one with 8 GiB
  // stays on the default series-s, as does a machine whose memory is unknown.
  if (vram && static_cast<double>(*vram) / kGiB >= 11.0) c.launch.console = "series-x";
  return c;
}

Config default_config(const fs::path& folder, const Machine& m) {
  return make_default_config(folder, game_search(m), m.vram_bytes(), m);
}

Config default_config(const fs::path& folder) { return default_config(folder, Machine::real()); }

Result<Config> load_config(const fs::path& folder, const Machine& m) {
  GameDirSearch search = game_search(m);
  fs::path file = config_path(folder);
  auto bytes = read_file_bytes(file);
  if (!bytes) {
    // Only an absent file yields defaults, and they are not saved here. Any other read failure is
    // an error, so an unreadable file is not mistaken for a first start.
    if (is_not_found(bytes.error())) return make_default_config(folder, search, m.vram_bytes(), m);
    return fail(in_context(texts::opening, file)(std::move(bytes.error())));
  }
  std::string_view text = *bytes;
  // A UTF-8 byte order mark is three bytes that are not JSON, so it goes before the strict parse.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto config = parse_config_json(text);
  if (!config) return fail(in_context(texts::reading, file)(std::move(config.error())));
  if (normalise(*config, search)) {
    // The corrected record is answered even when it cannot be written back.
    (void)write_config(*config, folder);
  }
  return config;
}

Result<Config> load_config(const fs::path& folder) { return load_config(folder, Machine::real()); }

Status write_config(const Config& config, const fs::path& folder, const ReplaceOps& ops) {
  // Validation comes first so that a refused configuration leaves the existing file as it was.
  if (auto s = validate_config(config); !s) return s;
  auto text = config_text_pretty(config);
  if (!text) return fail(text.error());
  text->push_back('\n');
  return write_file_atomically(config_path(folder), *text, ops);
}

namespace settings {

namespace {

// The folders the launcher saves into: its own, the core's title folder (settings.ini,
// menu_style.ini) and the core's folder (the unlocker's settings). A crash mid-save leaves a
// temporary file there; the first command of a start clears them away.
void remove_stale_saves(const fs::path& data_folder, const Config& config) {
  remove_stale_temp_files(data_folder);
  // A relative path would resolve against the working folder, and the clearing could then reach a
  // folder that is not the core's.
  if (is_absolute_path(config.paths.dataDir)) {
    remove_stale_temp_files(utf8_path(config.paths.dataDir) / kTitleFolder);
  }
  if (fs::path core = core_folder(data_folder, config); core != data_folder) {
    remove_stale_temp_files(core);
  }
}

}  // namespace

// A failed load is turned into the notice text and defaults take its place, so the page still gets
// a configuration to show. The configuration must be settled before the stale files are cleared,
// as its paths name the folders.
nlohmann::ordered_json bootstrap_info(const Launcher& state, const Machine& m,
                                      const SelfInstallAnswer& self_install) {
  nlohmann::ordered_json notice = nullptr;
  Config config;
  if (auto loaded = load_config(state.data_folder, m)) {
    config = std::move(*loaded);
  } else {
    notice = loaded.error().text();
    config = default_config(state.data_folder, m);
  }
  remove_stale_saves(state.data_folder, config);

  nlohmann::ordered_json j;
  j["appVersion"] = VELMO_VERSION;
  // A discovered path that is not valid UTF-8 is shown with replacement characters rather
  // than failing the first command of the front end.
  auto config_json = config_to_json(config);
  // Only the fields whose UTF-8 config_to_json checks are repaired, in this local copy and not in
  // the file; the second try then passes that check.
  if (!config_json) {
    for (std::string* p : {&config.paths.gameDir, &config.paths.taverinExe, &config.paths.dataDir,
                           &config.paths.cacheDir, &config.paths.shaderReplace,
                           &config.installDir, &config.launch.mfgUnlocker}) {
      *p = to_valid_utf8(*p);
    }
    config_json = config_to_json(config);
  }
  j["config"] = config_json ? std::move(*config_json) : nlohmann::ordered_json(nullptr);
  j["configPath"] = to_valid_utf8(path_text(config_path(state.data_folder)));
  j["defaultLaunch"] = *launch_options_to_json(default_launch_options());
  auto& definitions = j["definitions"] = nlohmann::ordered_json::array();
  // ordered_json keeps its members in a vector, so adding another key to j may invalidate
  // `definitions`; it is filled before the next key is added.
  for (const auto& d : setting_definitions()) definitions.push_back(setting_definition_json(d));
  j["notice"] = std::move(notice);
  j["selfInstall"] = self_install ? self_install(config.installDir) : nlohmann::ordered_json(nullptr);
  // The page shows a button only for a link this build can open.
  j["links"] = set_link_names();
  // The report image names the tool's page that its link opens.
  auto tool_page = link_address("nevrel");
  j["toolPage"] = tool_page ? nlohmann::ordered_json(*tool_page) : nlohmann::ordered_json(nullptr);
  return j;
}

Result<nlohmann::ordered_json> bootstrap(Launcher& state, const SelfInstallAnswer& self_install) {
  return bootstrap_info(state, Machine::real(), self_install);
}

Result<PoisonMutex::Guard> lock_settings(Launcher& state) {
  bool poisoned = false;
  auto guard = state.settings_lock->lock(poisoned);
  if (poisoned) return fail("The settings lock is poisoned");
  return guard;
}

Status save_config(Launcher& state, const Config& config) {
  // Kept alive to the end of the function so that the write happens under the lock.
  auto guard = lock_settings(state);
  if (!guard) return fail(std::move(guard.error()));
  return write_config(config, state.data_folder);
}

}  // namespace settings

}  // namespace velmo

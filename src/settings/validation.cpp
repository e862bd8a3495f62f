/*
 * Refuses launcher settings and paths that do not hold up, answering with an empty Status on
 * success or the first refusal as a message. Config values are compared with fixed lists, ranges
 * and the resolution row of the settings table, while path checks ask the disk about the path as
 * it is at the time of the call. Path checks are chosen by a key string, and each key has its own
 * idea of what must exist. The same path check then decides whether the configured core may supply
 * the working folder. No state is kept between calls, so a result holds only for the moment it was
 * made.
 */
#include "settings/validation.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>

#include "main/text.hpp"
#include "main/windows_paths.hpp"
#include "platform/environment.hpp"
#include "settings/setting_specs.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

// Takes exactly seven characters, so "#1a2B3c" passes while the short form "#fff" does not. The
// size test comes first, which keeps v[0] valid for empty text.
bool is_hex_colour(std::string_view v) {
  if (v.size() != 7 || v[0] != '#') return false;
  return std::all_of(v.begin() + 1, v.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

constexpr std::array<std::string_view, 14> kColourKeys = {
    "bg",     "bg-elevated", "surface",  "surface-hover", "border", "border-strong", "fg",
    "fg-subtle", "fg-muted", "accent", "accent-fg", "danger", "warn", "ok"};

template <class Range>
bool one_of(std::string_view value, const Range& set) {
  return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// Single capital letters A to E and J to M pass; "F", "a" and an empty text are refused.
bool valid_dlss_preset(std::string_view v) {
  if (v.size() == 1) return (v[0] >= 'A' && v[0] <= 'E') || (v[0] >= 'J' && v[0] <= 'M');
  return v == "default";
}

// The choices come from the settings table, so a resolution added to that row is accepted here
// without another edit. The match is exact, with no trimming or case folding.
bool valid_resolution(std::string_view v) {
  if (v == "default") return true;
  for (const auto& row : setting_specs()) {
    if (row.key != "resolution") continue;
    for (const auto& c : row.choices) {
      if (c.text == v) return true;
    }
  }
  return false;
}

bool has_extension(std::string_view path, std::string_view ext) {
  return equals_ignore_ascii_case(extension_of(path), ext);
}

// Limits chosen by width: (2^44 - 1) MB times 2^20 is 2^64 - 2^20 bytes, and (2^34 - 1) GB times
// 2^30 is 2^64 - 2^30, so both byte counts still fit in 64 bits.
constexpr std::uint64_t kMaxBudgetMb = (1ull << 44) - 1;
constexpr std::uint64_t kMaxDstorageGb = (1ull << 34) - 1;

}  // namespace

std::string with_exe_name(std::string_view text) {
  std::string out(text);
  constexpr std::string_view token = "{exe}";
  for (size_t at = out.find(token); at != std::string::npos; at = out.find(token, at)) {
    out.replace(at, token.size(), kGameExe);
    // Searching resumes behind the inserted name, so the inserted text is never scanned again and
    // the loop ends.
    at += kGameExe.size();
  }
  return out;
}

bool is_absolute_path(std::string_view p) {
#ifdef _WIN32
  return is_windows_absolute(p);
#else
  return p.starts_with('/');
#endif
}

// The error code overload keeps a failed lookup from throwing; it yields a status that is no
// regular file, so the answer is false. Links are followed.
bool is_regular_file_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

bool is_folder_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::status(path, ec));
}

Status validate_config(const Config& c) {
  const auto& l = c.launch;
  if (!one_of(l.console, std::array<std::string_view, 2>{"series-x", "series-s"})) {
    return fail("Choose a console");
  }
  if (!valid_resolution(l.resolution)) return fail("Choose a supported resolution");
  if (!valid_dlss_preset(l.dlssPreset)) return fail("Choose a supported DLSS preset");
  if (!one_of(l.textureSharpness, std::array<std::string_view, 3>{"default", "auto", "auto-soft"})) {
    return fail("Choose a texture sharpness");
  }
  if (!one_of(l.displayMode, std::array<std::string_view, 3>{"default", "windowed", "borderless"})) {
    return fail("Choose a display mode");
  }
  if (!one_of(l.hdr, std::array<std::string_view, 2>{"off", "on"})) return fail("Choose an HDR mode");
  if (l.subrenderWorkers < kMinSubrenderWorkers || l.subrenderWorkers > kMaxSubrenderWorkers) {
    return fail(fmt::format("Subrender workers must be between {} and {}", kMinSubrenderWorkers,
                            kMaxSubrenderWorkers));
  }
  for (auto [value, name] : {std::pair{l.streamBudget, "Stream budget"},
                             std::pair{l.cardBudget, "Card budget"}}) {
    // An unset budget passes, but an explicit 0 is refused. The cache cap below differs: there 0
    // is accepted.
    if (value && (*value < 1 || *value > kMaxBudgetMb)) {
      return fail(fmt::format("{} must be a positive number of MB", name));
    }
  }
  if (l.dstorageCacheGb && *l.dstorageCacheGb > kMaxDstorageGb) {
    return fail("DirectStorage cache cap is too large");
  }
  if (!c.language.empty() && !one_of(c.language, kLanguages)) return fail("Unknown language");
  if (!one_of(c.theme.preset, std::array<std::string_view, 6>{"zinc", "obsidian", "velmo", "ember",
                                                              "paper", "chalk"})) {
    return fail("Unknown theme");
  }
  for (const auto& [key, value] : c.theme.colors) {
    // A key outside the list and a malformed colour give the same message, which names the key in
    // both cases.
    if (!one_of(key, kColourKeys) || !is_hex_colour(value)) {
      return fail(fmt::format("Invalid theme color {}", key));
    }
  }
  return {};
}

// None means either that the path is filled in or that the key has no row in the table; in the
// second case the caller must deal with the empty path itself.
std::optional<Error> path_not_set_message(std::string_view key, std::string_view path) {
  if (!path.empty()) return std::nullopt;
  for (const auto& row : PATH_NOT_SET_TEXTS) {
    if (row.key == key) return Error(with_exe_name(row.text));
  }
  return std::nullopt;
}

Status check_folder(std::string_view path_text) {
  if (!is_absolute_path(path_text)) return fail("Choose an absolute path");
  fs::path path = utf8_path(path_text);

  // The nearest ancestor whose information can be read; the folder itself need not exist.
  std::optional<fs::path> found;
  // Climbs until a status can be read: for /data/a/b with only /data present, it stops at /data. A
  // folder that cannot be queried is passed over like a missing one.
  for (fs::path p = path;;) {
    std::error_code ec;
    auto st = fs::status(p, ec);
    if (!ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::none) {
      found = p;
      break;
    }
    fs::path parent = p.parent_path();
    // A root is its own parent, so without this comparison the climb would not end.
    if (parent.empty() || parent == p) break;
    p = std::move(parent);
  }
  if (!found) return fail("This drive does not exist");

  std::error_code ec;
  // Links are resolved before the climb below, so that it follows the real parents of the folder
  // and not those of a link to it.
  fs::path canonical = fs::canonical(*found, ec);
  if (ec) return fail(Error::from(ec));
  // Catches a path that runs through a file: if /data/a is a file, /data/a/b cannot become a
  // folder.
  if (!is_folder_at(canonical)) return fail(fmt::format("{} is a file", display_path(*found)));

  for (fs::path p = canonical;;) {
    if (is_regular_file_at(p / kSourceTreeMarker)) {
      return fail("Choose a folder outside the TAVERIN source tree");
    }
    fs::path parent = p.parent_path();
    if (parent.empty() || parent == p) break;
    p = std::move(parent);
  }
  return {};
}

// The second check starts one level deeper, because the title folder may already exist as a file,
// or as a link into a place the first check never looked at.
Status check_data_dir(std::string_view data_dir) {
  if (auto s = check_folder(data_dir); !s) return s;
  return check_folder(path_text(utf8_path(data_dir) / kTitleFolder));
}

Status validate_path(std::string_view key, std::string_view path) {
  // Must run before the key branches: a required path left empty then gets its own message instead
  // of the one about absolute paths. Keys without such a message reach their own empty test, where
  // empty means not used.
  if (auto e = path_not_set_message(key, path)) return fail(std::move(*e));
  if (key == "gameDir") {
    if (!is_absolute_path(path)) return fail("Choose an absolute path");
    if (!is_regular_file_at(utf8_path(path) / kGameExe)) {
      return fail(fmt::format("Select the folder containing {}", kGameExe));
    }
    return {};
  }
  if (key == "taverinExe") {
    if (!is_absolute_path(path)) return fail("Choose an absolute path");
    if (is_regular_file_at(utf8_path(path)) && has_extension(path, "exe")) return {};
    return fail("Select the game's runtime (taverin.exe)");
  }
  if (key == "dataDir") return check_data_dir(path);
  if (key == "cacheDir") return check_folder(path);
  if (key == "mfgUnlocker") {
    if (path.empty()) return {};
    if (!is_absolute_path(path)) return fail("Choose an absolute path");
    if (is_regular_file_at(utf8_path(path)) && has_extension(path, "dll")) return {};
    return fail(fmt::format("Select an existing .{} file", "dll"));
  }
  if (key == "shaderReplace") {
    if (path.empty()) return {};
    if (!is_absolute_path(path)) return fail("Choose an absolute path");
    if (is_folder_at(utf8_path(path))) return {};
    return fail("Select a shader replacement folder");
  }
  return fail("Unknown path field");
}

// Both sides are made canonical, so a link or a relative spelling of the launcher still matches.
// If either path cannot be resolved, the answer is false.
bool is_launcher_exe(const fs::path& path) {
  auto exe = platform::executable_path();
  if (!exe) return false;
  std::error_code ec;
  fs::path own = fs::canonical(*exe, ec);
  if (ec) return false;
  fs::path given = fs::canonical(path, ec);
  if (ec) return false;
  return own == given;
}

// Changes only the object passed in; true tells the caller that the path was cleared and the
// stored copy now differs.
bool forget_launcher_as_core(Paths& paths) {
  if (paths.taverinExe.empty() || !is_launcher_exe(utf8_path(paths.taverinExe))) {
    return false;
  }
  paths.taverinExe.clear();
  return true;
}

fs::path core_folder(const fs::path& fallback, const Config& config) {
  // An unset, missing or wrongly named runtime gives the fallback; the reason for the refusal is
  // dropped.
  if (!validate_path("taverinExe", config.paths.taverinExe)) return fallback;
  fs::path parent = utf8_path(config.paths.taverinExe).parent_path();
  if (parent.empty()) return fallback;
  return parent;
}

namespace settings {
Status check_path(const std::string& key, const fs::path& path) {
  return validate_path(key, path_text(path));
}
}  // namespace settings

}  // namespace velmo

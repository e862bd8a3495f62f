#include "settings/discovery.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <system_error>

#include "main/error.hpp"
#include "main/text.hpp"
#include "platform/file.hpp"
#include "platform/folder_listing.hpp"
#include "platform/text_case.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> parent_of(const fs::path& p) {
  fs::path parent = p.parent_path();
  if (parent.empty() || parent == p) return std::nullopt;
  return parent;
}

bool holds_game_exe(const fs::path& folder) { return is_regular_file_at(folder / kGameExe); }

// The quick test of a folder already known to hold the game's executable.
bool passes_file_check(const GameDirSearch& s, const fs::path& folder) {
  if (s.skip_check) return true;
  return quick_game_files_problems(folder, s.entries ? *s.entries : game_files_manifest()).empty();
}

// Whether the folder holds the game's executable, from its listing when it was listed (a link
// by that name is asked through the open folder, as is every name when it was not listed).
bool holds_game_exe(const platform::OpenFolder& dir, const std::vector<platform::ListedEntry>* listing) {
  if (!listing) return dir.holds_regular_file(kGameExe);
  const fs::path exe(kGameExe);
  for (const auto& e : *listing) {
    if (platform::kFileNamesIgnoreCase ? !equals_ignore_ascii_case(path_text(e.name), kGameExe) : e.name != exe) {
      continue;
    }
    return e.kind == platform::EntryInfo::Kind::file || dir.holds_regular_file(e.name);
  }
  return false;
}

bool under_a_fence(const std::vector<FencedMount>& fenced, const fs::path& canonical);

// One breadth-first walk over every root, with one visit counter for all of them. Each folder
// travels with its canonical path: below a root nothing is a link, so a sub-folder's canonical
// path is its parent's with its name, and the fence costs no further query. A folder is opened
// once: its listing says which entries are folders and whether the game's executable is there,
// and only a folder below a fenced mount is asked for its device.
// `met` sees every folder taken from a queue, and whether it holds the game's executable.
template <class Met>
std::optional<fs::path> walk(const GameDirSearch& s, Met&& met) {
  struct Queued {
    fs::path folder, canonical;
    std::uint64_t depth;
  };
  std::uint64_t visits = 0;
  for (const auto& root : s.roots) {
    std::error_code ec;
    fs::path canonical_root = fs::canonical(root, ec);
    if (ec || is_fenced(s.fenced, canonical_root, platform::device_of(root))) continue;
    std::deque<Queued> queue;
    queue.push_back({root, std::move(canonical_root), 0});
    while (!queue.empty()) {
      Queued q = std::move(queue.front());
      queue.pop_front();
      // Listed only when this visit stays within the limits (it counts unless it is the game's).
      const bool listed = visits + 1 <= s.visit_limit && q.depth <= s.depth_limit;
      platform::OpenFolder dir;
      std::vector<platform::ListedEntry> listing;
      const bool opened = dir.open(q.folder);
      if (opened && listed) listing = dir.list();
      bool holds = opened ? holds_game_exe(dir, listed ? &listing : nullptr) : holds_game_exe(q.folder);
      met(q.folder, holds);
      if (holds && passes_file_check(s, q.folder)) return q.folder;
      ++visits;
      if (!listed) continue;
      for (const auto& entry : listing) {
        // Links and junctions are entries of their own kind: never followed.
        if (entry.kind != platform::EntryInfo::Kind::folder) continue;
        if (is_skipped_folder_name(entry.name)) continue;
        fs::path canonical = q.canonical / entry.name;
        // A fenced mount point is passed over before it is asked anything: a network mount
        // that does not answer must not hold the walk.
        if (is_fence_point(s.fenced, canonical)) continue;
        if (under_a_fence(s.fenced, canonical)) {
          platform::EntryInfo own;
          if (dir.entry_info(entry.name, own) || own.kind != platform::EntryInfo::Kind::folder ||
              is_fenced(s.fenced, canonical, own.device)) {
            continue;
          }
        }
        queue.push_back({q.folder / entry.name, std::move(canonical), q.depth + 1});
      }
    }
    if (visits > s.visit_limit) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

static bool under(const fs::path& path, const fs::path& top) {
  auto [p, t] = std::mismatch(path.begin(), path.end(), top.begin(), top.end());
  return t == top.end();
}

bool is_fenced(const std::vector<FencedMount>& fenced, const fs::path& canonical,
               std::optional<std::uint64_t> device) {
  return std::any_of(fenced.begin(), fenced.end(), [&](const FencedMount& m) {
    if (!under(canonical, m.path)) return false;
    return canonical == m.path || !m.device || !device || *m.device == *device;
  });
}

namespace {
bool under_a_fence(const std::vector<FencedMount>& fenced, const fs::path& canonical) {
  return std::any_of(fenced.begin(), fenced.end(), [&](const FencedMount& m) { return under(canonical, m.path); });
}
}  // namespace

bool is_fence_point(const std::vector<FencedMount>& fenced, const fs::path& canonical) {
  return std::any_of(fenced.begin(), fenced.end(),
                     [&](const FencedMount& m) { return m.path == canonical; });
}

bool is_skipped_folder_name(const fs::path& name) {
  std::string text = ascii_lower(to_valid_utf8(path_text(name)));
  if (text.starts_with('$') || text.starts_with('.')) return true;
  static constexpr std::array<std::string_view, 9> names = {
      "windows",     "appdata",      "recovery",     "perflogs", "msocache",
      "programdata", "windowsapps",  "node_modules", "system volume information"};
  return std::find(names.begin(), names.end(), text) != names.end();
}

GameDirSearch game_search(const Machine& m) {
  GameDirSearch s;
  s.entries = m.entries ? m.entries : &game_files_manifest();
  if (auto v = m.env("TAVERIN_GAME_DIR"); v && !v->empty()) s.env_game_dir = utf8_path(*v);
  auto skip = m.env("TAVERIN_SKIP_FILE_CHECK");
  if (skip && !is_valid_utf8(*skip)) skip.reset();
  s.skip_check = file_check_skipped("", skip);

  if (auto wd = m.working_folder()) s.candidates.push_back(*wd);
  if (auto exe = m.executable()) {
    if (auto folder = parent_of(*exe)) {
      s.candidates.push_back(*folder);
      if (auto up = parent_of(*folder)) s.candidates.push_back(*up);
    }
  }

  if (auto home = m.user_folder()) {
    for (const char* name : USER_FOLDER_NAMES) s.roots.push_back(*home / utf8_path(name));
  }
  DriveRoots drives = m.drives();
  for (const auto& drive : drives.roots) {
    for (const char* name : DRIVE_FOLDER_NAMES) s.roots.push_back(drive / name);
    s.roots.push_back(drive);
  }
  s.fenced = std::move(drives.fenced);
  s.visit_limit = m.visit_limit;
  s.depth_limit = m.depth_limit;
  return s;
}

GameDirSearch game_search() { return game_search(Machine::real()); }

bool is_game_folder(const GameDirSearch& s, const fs::path& folder) {
  return holds_game_exe(folder) && passes_file_check(s, folder);
}

std::optional<fs::path> discover_game_folder(const GameDirSearch& s) {
  std::optional<fs::path> fallback;
  auto note = [&](const fs::path& folder, bool holds) {
    if (!fallback && holds) fallback = folder;
  };
  for (const auto& c : s.candidates) {
    bool holds = holds_game_exe(c);
    note(c, holds);
    if (holds && passes_file_check(s, c)) return c;
  }
  if (auto found = walk(s, note)) return found;
  return fallback;
}

std::optional<fs::path> rediscover_game_folder(const GameDirSearch& s) {
  for (const auto& c : s.candidates) {
    if (is_game_folder(s, c)) return c;
  }
  return walk(s, [](const fs::path&, bool) {});
}

std::optional<fs::path> find_core_exe(const std::optional<fs::path>& launcher_folder,
                                      const std::optional<fs::path>& working_folder,
                                      const std::optional<fs::path>& game_folder) {
  for (const auto* base : {&launcher_folder, &working_folder, &game_folder}) {
    if (!*base || (*base)->empty()) continue;
    for (fs::path candidate : {**base / "taverin.exe", **base / "bin" / "taverin.exe"}) {
      if (is_regular_file_at(candidate) && !is_launcher_exe(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

bool holds_title_folder(const fs::path& folder) {
  return is_absolute_path(path_text(folder)) && is_folder_at(folder / kTitleFolder);
}

bool holds_title_data(const fs::path& folder) {
  return is_absolute_path(path_text(folder)) &&
         is_folder_at(folder / "data" / kTitleFolder);
}

std::optional<fs::path> find_data_dir(const std::optional<fs::path>& launcher_folder) {
  if (!launcher_folder) return std::nullopt;
  if (auto up = parent_of(*launcher_folder); up && holds_title_folder(*up / "data")) {
    return *up / "data";
  }
  if (holds_title_folder(*launcher_folder / "data")) return *launcher_folder / "data";
  return std::nullopt;
}

std::optional<fs::path> find_cache_base(const std::optional<fs::path>& launcher_folder) {
  if (!launcher_folder) return std::nullopt;
  if (auto up = parent_of(*launcher_folder); up && holds_title_data(*up)) return *up;
  if (holds_title_data(*launcher_folder)) return *launcher_folder;
  return std::nullopt;
}

}  // namespace velmo

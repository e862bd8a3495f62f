/*
 * Gathers candidate folders, reduces them to distinct saves folders and describes each for the
 * player. Machine facts become search roots; scan_for_saves turns those into candidates, from the
 * fixed places first to the wide walks last. find_save_sources adds the launcher's backups and the
 * picked folder, drops what is missing, repeated, in use or without slots, and sorts the rest
 * newest first. The order of gathering matters, because the first entry for a folder keeps its
 * kind and label.
 */
#include "pcsetup/save_discovery.hpp"

#include <algorithm>
#include <iterator>
#include <deque>
#include <limits>
#include <system_error>

#include "main/text.hpp"
#include "pcsetup/save_slots.hpp"
#include "platform/file.hpp"
#include "settings/discovery.hpp"

namespace velmo::pcsetup {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupPrefix = "saves-backup-";

// Goes through to_valid_utf8 because the texts end up in JSON, and nlohmann's dump throws on
// invalid UTF-8 by default.
std::string text_of(const fs::path& p) { return to_valid_utf8(path_text(p)); }
std::string name_of(const fs::path& p) { return text_of(p.filename()); }

template <class T>
std::optional<T> ask(const std::function<std::optional<T>()>& f) {
  // Calling an empty std::function would throw, so an unset one counts as no answer.
  if (!f) return std::nullopt;
  return f();
}

// A missing or unreadable path gives false, not an exception. A link to a folder counts as a
// folder here.
bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool has_saves(const fs::path& p) { return is_folder(saves_folder_of(p)); }

// Children that are folders by themselves (links and junctions are never entered).
template <class F>
void for_each_child_folder(const fs::path& dir, F&& f) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (is_plain_folder(it->path())) f(it->path());
  }
}

// Compared with the child's whole name in lower case, so entries must be lower case too. The last
// one is the title folder: has_saves on its parent has already looked inside.
constexpr std::string_view kSkipped[] = {
    "target",      "windows",     "appdata",          "recovery",
    "perflogs",                      "msocache",    "programdata",      "windowsapps",
    "node_modules",                  "program files", "program files (x86)", "system volume information",
    "7952987a"};
// Passed over in the application data walks only; the walks of the user's folders and the drives
// do enter a folder called temp or steam.
constexpr std::string_view kToolFolders[] = {
    "tmp", "amd",        "npm",        "pip",          "temp",          "pnpm",
    "yarn",                  "logs",       "intel",      "nuget",        "steam",         "comms",
    "nvidia",                "google",     "docker",     "mozilla",      "discord",       "webview",
    "packages",              "squirrel",   "electron",   "microsoft",    "npm-cache",     "jetbrains",
    "d3dscache",             "ebwebview",  "crashdumps", "virtualstore", "bravesoftware", "opera software",
    "nvidia corporation",    "connecteddevicesplatform"};

// The name must already be in lower case. With tool folders on, "cache" anywhere in the name is
// enough, so gpucache is left out although neither list has it.
bool skipped(const std::string& lower, bool skip_tool_folders) {
  if (lower.starts_with('$') || lower.starts_with('.')) return true;
  if (std::ranges::find(kSkipped, lower) != std::end(kSkipped)) return true;
  if (!skip_tool_folders) return false;
  return lower.find("cache") != std::string::npos ||
         std::ranges::find(kToolFolders, lower) != std::end(kToolFolders);
}

// The label of a folder found by walking the application data: its path below the walk's root,
// without a last "data".
std::string walk_label(const fs::path& found, const fs::path& root) {
  // With the root C:\R, the folder C:\R\Foo\Bar\data becomes Foo\Bar. A lone data stays, since
  // removing it would leave no name. A folder that is not below the root is labelled from its
  // whole path.
  fs::path below = found.lexically_relative(root);
  if (below.empty() || *below.begin() == "..") below = found;
  std::vector<std::string> parts;
  for (const auto& c : below) {
    if (!c.empty()) parts.push_back(text_of(c));
  }
  if (parts.size() >= 2 && equals_ignore_ascii_case(parts.back(), "data")) parts.pop_back();
  if (parts.empty()) return save_source_label(found);
  std::string label;
  for (const auto& p : parts) {
    if (!label.empty()) label += static_cast<char>(fs::path::preferred_separator);
    label += p;
  }
  return label;
}

// fs::canonical needs an existing path; when it fails, the path is compared as it was given.
fs::path canonical_or_self(const fs::path& p) {
  std::error_code ec;
  auto c = fs::canonical(p, ec);
  return ec ? p : c;
}

}  // namespace

std::string_view save_kind_name(SaveKind k) {
  switch (k) {
    case SaveKind::velmo15: return "velmo15";
    case SaveKind::velmo2: return "velmo2";
    case SaveKind::velmoCopy: return "velmoCopy";
    case SaveKind::pirsk: return "pirsk";
    case SaveKind::folder: return "folder";
    case SaveKind::chosen: return "chosen";
  }
  // Reached only by a value outside the enumeration.
  return "folder";
}

SaveSearchRoots save_search_roots(const Machine& m, const fs::path& data_dir,
                                  const std::optional<fs::path>& game_dir,
                                  const std::optional<fs::path>& install_dir) {
  SaveSearchRoots r;
  r.data_dir = data_dir;
  // A relative folder would be searched from whatever the working directory happens to be.
  if (game_dir && game_dir->is_absolute()) r.game_dir = game_dir;

  if (auto home = ask(m.user_folder); home && !home->empty()) {
    for (const char* place : {"Documents", "Desktop", "Downloads", "OneDrive/Documents", "OneDrive/Desktop"}) {
      r.home_places.push_back(*home / fs::path(place).make_preferred());
    }
  }
  if (m.drives) {
    DriveRoots drives = m.drives();
    for (const auto& root : drives.roots) {
      if (is_folder(root)) r.home_places.push_back(root);
    }
    r.fenced = std::move(drives.fenced);
  }

  if (r.game_dir) {
    r.game_roots.push_back(*r.game_dir);
    fs::path parent = r.game_dir->parent_path();
    // A drive root is not a game root of its own.
    if (parent.has_relative_path()) r.game_roots.push_back(parent);
  }
  if (auto system_root = ask(m.system_drive_root)) r.game_roots.push_back(*system_root / "Velmo");
  if (install_dir && install_dir->is_absolute()) r.game_roots.push_back(*install_dir);

  // An empty path joined with a subfolder would give a relative path, so it counts as absent.
  auto nonempty = [](std::optional<fs::path> p) { return p && !p->empty() ? p : std::nullopt; };
  r.local_app_data = nonempty(ask(m.local_app_data));
  r.app_data = nonempty(ask(m.roaming_app_data));
  return r;
}

std::string save_source_label(const fs::path& path) {
  std::string name = name_of(path);
  fs::path parent_path = path.parent_path();
  if (!parent_path.empty() && parent_path != path && !parent_path.filename().empty()) {
    std::string parent = name_of(parent_path);
    if (equals_ignore_ascii_case(name, "data")) return parent;
    return parent + static_cast<char>(fs::path::preferred_separator) + name;
  }
  return name.empty() ? text_of(path) : name;
}

std::vector<fs::path> walk_for_saves(const std::vector<fs::path>& roots, std::uint64_t limit,
                                     bool skip_tool_folders, VisitedFolders& visited,
                                     const std::vector<FencedMount>& fenced) {
  struct Queued {
    fs::path folder, canonical;
    unsigned depth;
  };
  std::vector<fs::path> found;
  for (const auto& root : roots) {
    std::error_code ec;
    fs::path canonical_root = fs::canonical(root, ec);
    // A root may itself be a link, so it is resolved before the fences are tested. A missing root
    // fails to resolve and is passed over.
    if (ec || is_fenced(fenced, canonical_root, platform::device_of(root))) continue;
    // The budget is per root while the visited set spans all roots, so a folder met under an
    // earlier root costs nothing. With a limit of 3, three new folders are examined and the fourth
    // ends this root's walk; the next root still gets its turn.
    std::uint64_t counter = 0;
    std::deque<Queued> queue;
    queue.push_back({root, std::move(canonical_root), 0});
    while (!queue.empty()) {
      Queued q = std::move(queue.front());
      queue.pop_front();
      if (!visited.insert(ascii_lower(path_text(q.folder))).second) continue;
      if (++counter > limit) break;
      if (has_saves(q.folder)) found.push_back(q.folder);
      // The root has depth 0 and folders at depth 3 are still listed, so one at depth 4 is tested
      // for saves but not opened.
      if (q.depth > 3) continue;
      platform::EntryInfo git;
      // A folder with a .git entry, be it a file or a folder, has been tested itself, but its
      // children are not queued. When the query fails, the walk goes on into the folder.
      if (!platform::entry_info(q.folder / ".git", git) && git.kind != platform::EntryInfo::Kind::missing) continue;
      fs::directory_iterator it(q.folder, ec), end;
      for (; !ec && it != end; it.increment(ec)) {
        const fs::path& child = it->path();
        if (skipped(ascii_lower(path_text(child.filename())), skip_tool_folders)) continue;
        // Below a root nothing is a link, so a child's canonical path is its parent's and its name;
        // a fenced mount point is passed over before it is asked anything.
        fs::path canonical = q.canonical / child.filename();
        if (is_fence_point(fenced, canonical)) continue;
        platform::EntryInfo own;
        if (platform::entry_info(child, own) || own.kind != platform::EntryInfo::Kind::folder ||
            is_fenced(fenced, canonical, own.device)) {
          continue;
        }
        queue.push_back({child, std::move(canonical), q.depth + 1});
      }
    }
  }
  return found;
}

std::vector<SaveCandidate> scan_for_saves(const SaveSearchRoots& r) {
  std::vector<SaveCandidate> out;
  // The fixed places come first and carry no label: should a walk below meet the same folder,
  // find_save_sources keeps this entry with its more telling kind.
  if (r.local_app_data) out.push_back({*r.local_app_data / "Taverin" / "d3d12" / "data", SaveKind::velmo15, {}});
  if (r.app_data) out.push_back({*r.app_data / "app.dremm.pirsk" / "data", SaveKind::pirsk, {}});
  if (r.game_dir) out.push_back({*r.game_dir / "data", SaveKind::pirsk, {}});
  if (!r.data_dir.empty()) out.push_back({r.data_dir / "data", SaveKind::velmo2, {}});

  // Matches data, Data and data-old alike. A match need not hold saves; find_save_sources drops
  // those that do not.
  auto data_named = [](const fs::path& p) { return ascii_lower(name_of(p)).starts_with("data"); };
  for (const auto& root : r.game_roots) {
    for_each_child_folder(root, [&](const fs::path& child) {
      if (data_named(child)) out.push_back({child, SaveKind::folder, save_source_label(child)});
      for_each_child_folder(child, [&](const fs::path& grandchild) {
        if (data_named(grandchild)) out.push_back({grandchild, SaveKind::folder, save_source_label(grandchild)});
      });
    });
  }

  for (const auto& root : {r.app_data, r.local_app_data}) {
    if (!root || !is_folder(*root)) continue;
    VisitedFolders visited;
    // Each root is walked by itself because walk_label needs to know which root the folder was
    // found under.
    for (auto& found : walk_for_saves({*root}, r.app_data_limit, true, visited, r.fenced)) {
      out.push_back({found, SaveKind::folder, walk_label(found, *root)});
    }
  }

  VisitedFolders visited;
  for (auto& found : walk_for_saves(r.home_places, r.home_limit, false, visited, r.fenced)) {
    out.push_back({found, SaveKind::folder, save_source_label(found)});
  }
  return out;
}

// Accepts 1700000000 but not 1700000000-1, the form the import gives a second backup made in the
// same second. The caller then falls back on the folder's modification time.
std::optional<std::uint64_t> backup_time_of(std::string_view rest) {
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so n * 10 + d cannot wrap. With n at 1844674407370955161 a last
    // digit of 5 gives exactly the 64-bit maximum and passes; a 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::vector<SaveSource> find_save_sources(const fs::path& data_dir, const std::optional<fs::path>& extra,
                                          const SaveSearchRoots& roots) {
  std::vector<SaveSource> entries;
  for (auto& c : scan_for_saves(roots)) {
    entries.push_back({saves_folder_of(c.path), c.kind, std::move(c.label)});
  }

  std::error_code ec;
  // A missing or unreadable title folder sets the error code, and the loop then finds no backups.
  fs::directory_iterator it(data_dir / kTitleFolder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = name_of(it->path());
    if (!name.starts_with(kBackupPrefix) || name.size() <= 12 || !is_folder(it->path())) continue;
    SaveSource s{it->path(), SaveKind::velmoCopy, {}};
    auto stamp = backup_time_of(std::string_view(name).substr(kBackupPrefix.size()));
    s.copied = stamp ? *stamp : modified_unix_seconds(it->path());
    entries.push_back(std::move(s));
  }

  if (extra) {
    // The player may pick the folder above the title folder, the title folder or its saves folder.
    // saves_folder_of starts from the first of these, so the other two step up one or two levels.
    // Guesses that lead nowhere are dropped below.
    std::vector<fs::path> chosen = {*extra, *extra / "data"};
    bool in_title = equals_ignore_ascii_case(name_of(*extra), kTitleFolder);
    if (in_title) chosen.push_back(extra->parent_path());
    if (equals_ignore_ascii_case(name_of(*extra), "saves") &&
        equals_ignore_ascii_case(name_of(extra->parent_path()), kTitleFolder)) {
      chosen.push_back(extra->parent_path().parent_path());
    }
    for (const auto& c : chosen) entries.push_back({saves_folder_of(c), SaveKind::chosen, save_source_label(c)});
  }

  fs::path current = canonical_or_self(saves_folder_of(data_dir));
  SaveFingerprint current_fingerprint = save_fingerprint(current);
  // Starting with the saves in use keeps that very folder out of the list, whichever entry leads
  // to it.
  std::vector<fs::path> seen = {current};

  std::vector<SaveSource> out;
  for (auto& e : entries) {
    if (!is_folder(e.saves_dir)) continue;
    fs::path canonical = canonical_or_self(e.saves_dir);
    if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
    // Marked before the slots are counted, so a folder without slots is not scanned again for a
    // later entry.
    seen.push_back(canonical);
    SlotScan scan = scan_save_slots(e.saves_dir);
    if (scan.slots == 0) continue;
    e.slots = scan.slots;
    e.newest = scan.newest;
    e.title = std::move(scan.title);
    e.auto_save = scan.auto_save;
    // The folder in use is already left out, so this marks a separate folder whose fingerprint
    // equals that of the saves in use. An empty fingerprint never matches, so having no saves in
    // use marks nothing.
    e.current = !current_fingerprint.empty() && save_fingerprint(e.saves_dir) == current_fingerprint;
    out.push_back(std::move(e));
  }
  // Stable, so sources with equal times keep the order in which they were gathered.
  std::stable_sort(out.begin(), out.end(), [](const SaveSource& a, const SaveSource& b) { return a.newest > b.newest; });
  return out;
}

Json save_source_to_json(const SaveSource& s) {
  Json j;
  j["savesDir"] = text_of(s.saves_dir);
  j["kind"] = save_kind_name(s.kind);
  j["label"] = s.label;
  j["slots"] = s.slots;
  j["newest"] = s.newest;
  j["copied"] = s.kind == SaveKind::velmoCopy ? s.copied : 0;
  j["title"] = s.title ? Json(*s.title) : Json(nullptr);
  j["auto"] = s.auto_save;
  j["current"] = s.current;
  return j;
}

}  // namespace velmo::pcsetup

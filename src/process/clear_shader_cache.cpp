/*
 * Deletes the game's cache subfolders and reports how many bytes they took. clear_shader_cache
 * takes the operation lock, checks that the game is not running and resolves the configured
 * folder, then puts it through a series of refusals before anything is deleted. The path
 * comparisons work on canonical paths, component by component and without regard to case. Removal
 * goes through a CacheRemoval passed in by the caller, whose real form deletes links as entries
 * and does not follow them.
 */
#include "process/clear_shader_cache.hpp"

#include <array>
#include <limits>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "main/process_slot.hpp"
#include "main/text.hpp"
#include "platform/file.hpp"
#include "platform/known_folders.hpp"
#include "process/core_command.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

// Only these names are deleted; other entries in the cache folder stay. images and dstorage come
// first, so a run that stops there leaves shaders and pipelines in place for the later test that
// recognizes the folder.
constexpr std::array<std::string_view, 4> kCacheSubfolders = {"images", "dstorage", "shaders",
                                                              "pipelines"};

std::unexpected<Error> refuse(std::string_view text) { return fail(std::string(text)); }

const std::ctype<wchar_t>& unicode_case() {
  // Built once and kept for the whole run, because the returned facet belongs to it. Where the
  // system has no C.UTF-8 locale, the classic one takes its place.
  static const std::locale locale = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  return std::use_facet<std::ctype<wchar_t>>(locale);
}

// The component as code points, lower-cased by the Unicode rules.
std::u32string lowered(const fs::path& component) {
  const std::string text = to_valid_utf8(path_text(component));
  const auto& ctype = unicode_case();
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    // The length is taken from the lead byte alone, which relies on the text having been made
    // valid above. The mask keeps the lead's payload: C3 89 gives 3, then 3 << 6 | 9 = 0xC9.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Where wchar_t has 16 bits, code points above 0xFFFF do not fit the facet and stay as they
    // are.
    if (cp <= static_cast<char32_t>(std::numeric_limits<wchar_t>::max())) {
      cp = static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(cp)));
    }
    out.push_back(cp);
  }
  return out;
}

// Follows links and needs the path to exist; a path that cannot be resolved gives no value.
std::optional<fs::path> resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return r;
}

using Entry = platform::EntryInfo;

// The entry as it is by itself; one that cannot be read counts as absent.
Entry own_entry(const fs::path& p) {
  Entry own;
  if (platform::entry_info(p, own)) return {};
  return own;
}

// What the entry takes on disk, without entering a link: a link or a file counts its own size.
std::uint64_t bytes_of(const fs::path& p, const Entry& own) {
  if (own.kind != Entry::Kind::folder) return own.size;
  std::uint64_t total = 0;
  std::error_code ec;
  fs::directory_iterator it(p, ec), end;
  // A folder that cannot be read further ends the count there, so the total may be too low; it is
  // used for reporting, not for deciding what to delete.
  for (; !ec && it != end; it.increment(ec)) total += bytes_of(it->path(), own_entry(it->path()));
  return total;
}

bool entry_exists(const fs::path& p) { return own_entry(p).kind != Entry::Kind::missing; }

// Declared ahead because it and remove_entry call each other, one level deeper each time.
std::error_code remove_folder_tree(const fs::path& folder);

// One entry as it is by itself: a link goes as an entry of its own, so what it names is never
// entered, and a folder goes with everything in it.
std::error_code remove_entry(const fs::path& p, Entry::Kind kind) {
  std::error_code ec;
  if (kind == Entry::Kind::link) {
    if (auto e = platform::remove_link(p)) ec = {e.code, std::system_category()};
  } else if (kind == Entry::Kind::folder) {
    ec = remove_folder_tree(p);
  } else if (kind != Entry::Kind::missing) {
    // A missing entry skips every branch and counts as removed.
    fs::remove(p, ec);
  }
  return ec;
}

// Everything in the folder goes, the links inside as entries of their own: the standard
// library's removal takes a junction for a folder on Windows and would empty what it names.
std::error_code remove_folder_tree(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    Entry own;
    // An entry whose kind cannot be read stops the removal, since treating a link as a folder
    // would reach into its target.
    if (auto e = platform::entry_info(it->path(), own)) return {e.code, std::system_category()};
    if (auto child_ec = remove_entry(it->path(), own.kind)) return child_ec;
  }
  if (ec) return ec;
  // Succeeds only on an empty folder, which the loop has made of it by now.
  fs::remove(folder, ec);
  return ec;
}

// True when clearing r, a canonical path, could touch a protected folder. Each listed folder
// conflicts if it is r or lies inside it; the data folder also conflicts if r lies inside it. With
// the home folder C:\Users\me, C:\Users is refused, but C:\Users\me\cache passes that test.
bool protected_folder_conflicts(const Launcher& state, const Config& config, const fs::path& r) {
  const Paths& paths = config.paths;
  std::vector<fs::path> folders;
  if (!paths.gameDir.empty()) folders.push_back(utf8_path(paths.gameDir));
  if (!paths.dataDir.empty()) folders.push_back(utf8_path(paths.dataDir));
  if (!paths.taverinExe.empty()) {
    fs::path core = utf8_path(paths.taverinExe).parent_path();
    if (!core.empty()) folders.push_back(core);
  }
  if (!state.data_folder.empty()) folders.push_back(state.data_folder);
  if (auto home = platform::home_folder()) folders.push_back(*home);

  for (const auto& folder : folders) {
    if (auto p = resolved(folder); p && path_within(*p, r)) return true;
  }
  if (!paths.dataDir.empty()) {
    if (auto data = resolved(utf8_path(paths.dataDir)); data && path_within(r, *data)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Compares the paths as written, without touching the disk, and a folder is within itself. Whole
// components are compared, so C:\data2 is not within C:\data.
bool path_within(const fs::path& path, const fs::path& folder) {
  std::vector<fs::path> inner(path.begin(), path.end());
  std::vector<fs::path> outer(folder.begin(), folder.end());
  if (outer.size() > inner.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    if (lowered(outer[i]) != lowered(inner[i])) return false;
  }
  return true;
}

bool is_drive_letter_prefix(std::string_view root_name) {
  // The long-path prefix is dropped first: \\?\C: leaves C: and passes, while \\server\share is
  // not two characters long and fails.
  if (root_name.starts_with(R"(\\?\)") || root_name.starts_with("//?/")) root_name.remove_prefix(4);
  return root_name.size() == 2 && root_name[1] == ':' &&
         ((root_name[0] >= 'A' && root_name[0] <= 'Z') ||
          (root_name[0] >= 'a' && root_name[0] <= 'z'));
}

CacheRemoval CacheRemoval::real() {
  return {[](const fs::path& p, What what) {
    return remove_entry(p, what == What::link     ? Entry::Kind::link
                           : what == What::folder ? Entry::Kind::folder
                                                  : Entry::Kind::file);
  }};
}

// Returns the bytes removed, with 0 for nothing to clear. Every refusal comes before the first
// deletion, so its "nothing was deleted" holds.
Result<std::uint64_t> clear_shader_cache(Launcher& state, const Config& config,
                                         const CacheRemoval& removal) {
  // The one taker that waits for the operation lock: a mod or runtime job ends first.
  auto operation = state.operation_lock->take_waiting(Operation::shader_cache);
  // Asked after the wait for the lock, as the game's state may have changed meanwhile.
  if (operation_running(*state.process)) return refuse("Close the game first: its cache is in use.");

  const fs::path c = effective_cache_dir(config);
  if (c.empty()) return refuse("The cache folder is not set: nothing was deleted.");
  // A relative path would resolve against whatever the working folder happens to be.
  if (!is_absolute_path(path_text(c))) {
    return refuse("The cache folder is not a full path: nothing was deleted.");
  }
  // Tested on the path as configured, because canonical below removes these components.
  for (const auto& component : c) {
    if (component == "..") return refuse("The cache folder is written with `..`: nothing was deleted.");
  }

  auto unreadable = [](const std::error_code& ec) {
    return fail(fmt::format("The cache folder could not be read ({}): nothing was deleted.",
                            Error::from(ec).text()));
  };
  std::error_code ec;
  const fs::path r = fs::canonical(c, ec);
  // A cache folder that does not exist is already clear, not an error.
  if (ec == std::errc::no_such_file_or_directory) return 0;
  if (ec) return unreadable(ec);
  if (r.has_root_name() && !is_drive_letter_prefix(path_text(r.root_name()))) {
    return refuse("The cache folder is on a network path: nothing was deleted.");
  }
  fs::file_status status = fs::status(r, ec);
  if (ec) return unreadable(ec);
  if (!fs::is_directory(status) || own_entry(r).kind == Entry::Kind::link) {
    return refuse("The cache folder is a file, not a folder: nothing was deleted.");
  }
  if (!r.has_relative_path()) return refuse("The cache folder is a drive's root: nothing was deleted.");
  if (protected_folder_conflicts(state, config, r)) {
    return refuse(
        "The cache folder is, holds or is inside a folder Clear must not empty (the saves, the "
        "game, Velmo's or the launcher's own files, the user folder): nothing was deleted.");
  }
  {
    std::error_code saves_ec;
    // Looks for the saves' own folder, whichever folders the configuration names.
    if (fs::exists(r / kTitleFolder, saves_ec) && !saves_ec) {
      return refuse(
          "The cache folder holds the game's saves (a 7952987A folder): nothing was deleted.");
    }
  }
  bool any = false;
  for (auto sub : kCacheSubfolders) any = any || entry_exists(r / sub);
  if (!any) return 0;
  // images alone is too common a name to prove this is the cache: a folder with just that one is
  // refused.
  if (!entry_exists(r / "shaders") && !entry_exists(r / "pipelines")) {
    return refuse(
        "The cache folder has no shaders or pipelines folder, so it is not the game's cache: "
        "nothing was deleted.");
  }

  std::uint64_t total = 0;
  for (auto sub : kCacheSubfolders) {
    const fs::path p = r / sub;
    Entry own;
    // Asked directly and not through own_entry, which would turn a read error into a missing entry
    // and skip it silently.
    if (auto e = platform::entry_info(p, own)) {
      return fail(Error::os(e.code, e.message).context(fmt::format(texts::reading, display_path(p))));
    }
    if (own.kind == Entry::Kind::missing) continue;
    // Measured before the removal, when there is still something to measure.
    const std::uint64_t bytes = bytes_of(p, own);
    const auto what = own.kind == Entry::Kind::link     ? CacheRemoval::What::link
                      : own.kind == Entry::Kind::folder ? CacheRemoval::What::folder
                                                        : CacheRemoval::What::file;
    // The first failure ends the run; subfolders already removed stay removed, and the error
    // replaces the total.
    if (auto err = removal.remove(p, what)) {
      return fail(Error::from(err).context(fmt::format(texts::deleting, display_path(p))));
    }
    total += bytes;
  }
  return total;
}

}  // namespace velmo

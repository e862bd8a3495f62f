/*
 * Copies a saves folder into the data folder and swaps it in for the one in use, keeping the old
 * one as a backup. The swap is two renames: saves to the backup name, then the finished copy to
 * saves. A journal written before the first rename and removed after the second names both
 * folders. After an interruption recover_saves_import reads it and puts the backup back if saves
 * is gone. Both work in the same title folder, so they must not run at the same time.
 */
#include "pcsetup/save_import.hpp"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "pcsetup/save_slots.hpp"
#include "platform/file.hpp"

namespace velmo::pcsetup {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupPrefix = "saves-backup-";
constexpr std::string_view kAlreadyInUse = "These are already Velmo's saves.";

std::string name_of(const fs::path& p) { return to_valid_utf8(path_text(p.filename())); }

fs::path canonical_or_self(const fs::path& p) {
  std::error_code ec;
  auto c = fs::canonical(p, ec);
  return ec ? p : c;
}

// `path` is `folder` or lies inside it, by whole components.
bool within(const fs::path& path, const fs::path& folder) {
  // Reaching the end of folder means all its components matched. C:\a\bc is therefore not within
  // C:\a\b, while a folder is within itself.
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// symlink_status does not follow links, so a dangling link still counts as present and its name as
// taken.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// v1 and v12 match; v alone, V1 and v1a do not.
bool is_revision_name(std::string_view name) {
  return name.size() >= 2 && name[0] == 'v' &&
         std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

SaveImportOps SaveImportOps::real() {
  SaveImportOps ops;
  ops.copy_file = [](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return ec;
  };
  ops.rename = [](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
  };
  ops.unix_seconds = [] {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
    // A clock set before 1970 gives a negative count, which would wrap to a huge unsigned number.
    return s < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(s);
  };
  return ops;
}

// Works depth first and stops at the first error, leaving what was copied so far in the target.
// The caller may therefore only move a tree into place after a result without error.
Result<SavesCopied> copy_saves_tree(const fs::path& from, const fs::path& to, const SaveImportOps& ops) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return fail(Error::from(ec));
  // Looked up anew at each level of the tree. With v1 and v2 present and v2 the newest, v1 is left
  // out and does not count as skipped.
  auto chosen = newest_revision(from);
  SavesCopied count;
  fs::directory_iterator it(from, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    fs::path target = to / entry.filename();
    platform::EntryInfo info;
    if (auto e = platform::entry_info(entry, info)) {
      return fail(Error::os(e.code, e.message).context(fmt::format(fmt::runtime(texts::reading), display_path(entry))));
    }
    using Kind = platform::EntryInfo::Kind;
    if (info.kind == Kind::folder) {
      // Only the revision the game would load is carried over.
      if (chosen && is_revision_name(name_of(entry)) && entry != chosen->folder) continue;
      auto inner = copy_saves_tree(entry, target, ops);
      if (!inner) return inner;
      count.files += inner->files;
      count.skipped += inner->skipped;
      continue;
    }
    if (info.kind != Kind::file) {
      ++count.skipped;
      continue;
    }
    if (auto e = ops.copy_file(entry, target)) return fail(Error::from(e).context(fmt::format(
                                                   fmt::runtime(texts::copying_to), display_path(entry), display_path(target))));
    ++count.files;
  }
  // A listing error also ends the loop, so without this check a partial copy would pass as
  // complete.
  if (ec) return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::reading), display_path(from))));
  return count;
}

Result<std::string> import_saves_from(const fs::path& source, const fs::path& data_dir, const SaveImportOps& ops) {
  std::string own = ascii_lower(name_of(source));
  // The source can be a saves folder or a backup inside a title folder, as find_save_sources lists
  // them, or the folder above the title folder, from which saves_folder_of leads to the saves.
  bool is_saves_folder = equals_ignore_ascii_case(name_of(source.parent_path()), kTitleFolder) &&
                         (own == "saves" || (own.size() > 12 && own.starts_with(kBackupPrefix)));
  fs::path from = is_saves_folder ? source : saves_folder_of(source);
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return fail(fmt::format("No saves in {}", display_path(source)));

  fs::path title_dir = data_dir / kTitleFolder;
  fs::path target = title_dir / "saves";
  fs::path canonical_from = canonical_or_self(from);
  bool had_saves = entry_exists(target);
  // Refuses the folder in use and anything inside it. The line after it refuses the opposite case,
  // a source that contains the data folder, where the copy would be written into the tree being
  // read.
  if (had_saves && within(canonical_from, canonical_or_self(target))) return fail(std::string(kAlreadyInUse));
  if (within(canonical_or_self(data_dir), canonical_from)) return fail(std::string(kAlreadyInUse));

  fs::create_directories(title_dir, ec);
  if (ec) return fail(Error::from(ec));

  // The game never sees a half-filled saves folder: the copy is complete before it moves in.
  auto staged = TempFolder::create_in(title_dir);
  if (!staged) return fail(staged.error().context("Copying the saves"));
  auto copied = copy_saves_tree(from, staged->path(), ops);
  if (!copied) return fail(copied.error().context("Copying the saves"));

  std::string note;
  fs::path backup;
  fs::path journal = title_dir / kSavesImportJournal;
  if (had_saves) {
    std::uint64_t now = ops.unix_seconds();
    backup = title_dir / fmt::format("{}{}", kBackupPrefix, now);
    // When saves-backup-1700000000 is taken, this tries saves-backup-1700000000-1, then -2, so an
    // earlier backup is never the target of the rename.
    for (std::uint64_t n = 1; entry_exists(backup); ++n) backup = title_dir / fmt::format("{}{}-{}", kBackupPrefix, now, n);
    // Between the two renames there are no saves in use: the journal tells the next start where
    // they went.
    nlohmann::ordered_json names{{"backup", name_of(backup)}, {"staged", name_of(staged->path())}};
    // Nothing is moved without a journal: a failure here returns with the saves still in place. It
    // holds bare names, which recovery joins to the title folder.
    if (auto s = write_file_atomically(journal, names.dump(2) + "\n"); !s) {
      return fail(std::move(s.error()).context(fmt::format(fmt::runtime(texts::backing_up), display_path(target))));
    }
    if (auto e = ops.rename(target, backup)) {
      remove_quietly(journal);
      return fail(Error::from(e).context(fmt::format(fmt::runtime(texts::backing_up), display_path(target))));
    }
    note = fmt::format(" Your previous Velmo saves were kept in {}.", display_path(backup));
  }
  if (auto e = ops.rename(staged->path(), target)) {
    // The saves in use stay as they were; when even that fails the journal stays for the next start.
    if (!had_saves || !ops.rename(backup, target)) remove_quietly(journal);
    return fail(Error::from(e).context(fmt::format(fmt::runtime(texts::replacing), display_path(target))));
  }
  staged->keep();
  remove_quietly(journal);
  std::string skipped;
  if (copied->skipped > 0) {
    skipped = fmt::format(" {} {} neither a file nor a folder (a link, for one) and {} left out.", copied->skipped,
                          copied->skipped == 1 ? "entry was" : "entries were", copied->skipped == 1 ? "was" : "were");
  }
  return fmt::format("Imported {} save files.{}{}", copied->files, skipped, note);
}

std::optional<std::string> recover_saves_import(const fs::path& data_dir, const SaveImportOps& ops) {
  fs::path title_dir = data_dir / kTitleFolder;
  fs::path journal = title_dir / kSavesImportJournal;
  auto text = read_file_bytes(journal);
  if (!text) return std::nullopt;
  // Exceptions are off, so a damaged journal parses to a discarded value. That is not an object,
  // so both names come out empty, no backup is restored and the journal is deleted.
  auto names = nlohmann::json::parse(*text, nullptr, false);
  auto name_at = [&](const char* key) -> std::string {
    if (!names.is_object() || !names.contains(key) || !names[key].is_string()) return {};
    return names[key].get<std::string>();
  };
  // Only names of the import's own making, inside the title folder.
  std::string backup_name = name_at("backup");
  std::string staged_name = name_at("staged");
  bool backup_ok = backup_name.size() > kBackupPrefix.size() && backup_name.starts_with(kBackupPrefix) &&
                   backup_name.find_first_of("/\\") == std::string::npos && backup_name.find("..") == std::string::npos;
  std::optional<std::string> said;
  fs::path target = title_dir / "saves";
  // A missing saves folder shows that the stop came between the two renames. If it exists, either
  // the old saves never moved or the new ones are already in, and the backup is left alone.
  if (backup_ok && !entry_exists(target) && is_plain_folder(title_dir / utf8_path(backup_name))) {
    if (ops.rename(title_dir / utf8_path(backup_name), target)) return std::nullopt;  // tried again next time
    said = fmt::format("A saves import was stopped half-way: the saves in use were put back from {}",
                       display_path(title_dir / utf8_path(backup_name)));
  }
  // The copy is left over when the stop came before it moved in. After the second rename its
  // temporary name no longer exists, so a finished import loses nothing here.
  if (is_temp_file_name(staged_name)) {
    std::error_code ec;
    fs::path staged = title_dir / staged_name;
    if (is_plain_folder(staged)) fs::remove_all(staged, ec);
  }
  remove_quietly(journal);
  return said;
}

}  // namespace velmo::pcsetup

#include "mods/install.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "main/entry_name.hpp"
#include "main/file_digest.hpp"
#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "main/zip_reader.hpp"
#include "mods/journal.hpp"
#include "platform/text_case.hpp"

namespace velmo::mods {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNothingWritten = ": nothing was written";

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

std::string lower(std::string_view s) { return key_for_comparison(s); }

bool ends_with_separator(std::string_view s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

std::string last_part(std::string_view from) {
  size_t at = from.find_last_of("/\\");
  return std::string(at == std::string_view::npos ? from : from.substr(at + 1));
}

std::string slashes(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The place in `key` whose lower-cased prefix is `lowered_end` bytes long (lower-casing may
// change a text's length beyond ASCII).
size_t original_end(std::string_view key, size_t lowered_end) {
  for (size_t i = 0; i <= key.size(); ++i) {
    if (i < key.size() && (static_cast<unsigned char>(key[i]) & 0xC0) == 0x80) continue;
    if (lower(key.substr(0, i)).size() >= lowered_end) return i;
  }
  return key.size();
}

struct DownloadedAsset {
  platform::File file;            // single files
  std::optional<ZipReader> zip;   // archives: the reader holds the file
};

struct PlannedFile {
  size_t asset = 0;
  std::optional<size_t> entry;  // archives
  std::string target;           // as the rules composed it
  fs::path clean;
  std::string key;
  std::string compared;  // lower-cased key
};

struct PreparedFile {
  fs::path clean;
  std::string key;
  TempFile temp;
  std::string sha256;
};

struct ArchiveEntry {
  size_t index;
  std::string key;
};

// Every file entry of the archive with its key; an entry that is not a plain file enclosed in
// the archive refuses the whole installation, whether a rule selects it or not.
Result<std::vector<ArchiveEntry>> archive_entries(const ZipReader& zip) {
  std::vector<ArchiveEntry> out;
  auto entries = zip.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    auto refuse = [&](EntryNameFault fault) {
      return fail(fmt::format("The archive holds `{}`, {}{}", e.name, entry_name_refusal(fault), kNothingWritten));
    };
    auto clean = entry_name_path(e.name);
    if (!clean) return refuse(clean.error());
    if (ends_with_separator(e.name)) continue;
    if (!e.plain_file) return refuse(EntryNameFault::leads_out);
    out.push_back({i, mod_path_key(*clean)});
  }
  return out;
}

Status plan_folder_rule(const Asset& asset, size_t asset_index, const Rule& rule,
                        const std::vector<ArchiveEntry>& entries, std::vector<PlannedFile>& plan) {
  std::string from = slashes(rule.from);
  std::string from_lower = lower(from);
  std::string to = slashes(rule.to);
  std::optional<std::string> folder;
  bool several = false;
  size_t matched = 0;
  for (const ArchiveEntry& e : entries) {
    std::string key_lower = lower(e.key);
    std::optional<size_t> end_lower;
    if (from_lower.empty()) {
      end_lower = 0;
    } else if (key_lower.starts_with(from_lower)) {
      end_lower = from_lower.size();
    } else if (size_t at = key_lower.find("/" + from_lower); at != std::string::npos) {
      end_lower = at + 1 + from_lower.size();
    }
    if (!end_lower) continue;
    size_t end = original_end(e.key, *end_lower);
    std::string this_folder = lower(e.key.substr(0, end));
    if (folder && *folder != this_folder) several = true;
    folder = this_folder;
    ++matched;
    plan.push_back({asset_index, e.index, to + e.key.substr(end)});
  }
  if (matched == 0) {
    return fail(fmt::format("{} has no folder `{}`{}", asset.name, from, kNothingWritten));
  }
  if (several) return fail(fmt::format("{} has more than one folder `{}`{}", asset.name, from, kNothingWritten));
  return {};
}

Status plan_file_rule(const Asset& asset, size_t asset_index, const Rule& rule,
                      const std::vector<ArchiveEntry>& entries, std::vector<PlannedFile>& plan) {
  std::string from = slashes(rule.from);
  const ArchiveEntry* match = nullptr;
  for (const ArchiveEntry& e : entries) {
    if (!matches_file_rule(e.key, from)) continue;
    if (match) return fail(fmt::format("{} has more than one file `{}`{}", asset.name, from, kNothingWritten));
    match = &e;
  }
  if (!match) return fail(fmt::format("{} has no file `{}`{}", asset.name, from, kNothingWritten));
  std::string target = !rule.to.empty() && !ends_with_separator(rule.to) ? rule.to : rule.to + last_part(rule.from);
  plan.push_back({asset_index, match->index, std::move(target)});
  return {};
}

Status plan_asset(const Asset& asset, size_t asset_index, DownloadedAsset& downloaded,
                  std::vector<PlannedFile>& plan) {
  if (!downloaded.zip) {
    plan.push_back({asset_index, std::nullopt, asset.to ? *asset.to : asset.name});
    return {};
  }
  auto entries = archive_entries(*downloaded.zip);
  if (!entries) return fail(entries.error());
  if (asset.files.empty()) {
    for (const ArchiveEntry& e : *entries) plan.push_back({asset_index, e.index, e.key});
    return {};
  }
  for (const Rule& rule : asset.files) {
    std::string from = slashes(rule.from);
    bool folder_rule = from.empty() || from.back() == '/';
    auto s = folder_rule ? plan_folder_rule(asset, asset_index, rule, *entries, plan)
                         : plan_file_rule(asset, asset_index, rule, *entries, plan);
    if (!s) return s;
  }
  return {};
}

bool is_regular_following_links(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool exists_itself(const fs::path& p) {
  platform::EntryInfo info;
  if (platform::entry_info(p, info)) return true;  // cannot tell: count it as there
  return info.kind != platform::EntryInfo::Kind::missing;
}

std::optional<fs::path> canonical_of(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return c;
}

Result<std::string> digest_of(const fs::path& path, std::uint64_t cap) {
  platform::File f;
  if (auto e = platform::File::open_read(path, f)) return fail(file_error(e));
  return sha256_file_limited(std::move(f), cap);
}

Result<PreparedFile> extract_one(const PlannedFile& planned, const fs::path& mods_folder,
                                 const fs::path& canonical_mods, std::vector<DownloadedAsset>& assets,
                                 std::vector<std::string>& created, const ModFileOps& ops,
                                 const InstallLimits& limits, std::uint64_t& unpacked) {
  // Each missing folder of the target's parent, from the top, one level at a time.
  fs::path parent_rel = planned.clean.parent_path();
  fs::path walked;
  for (const fs::path& part : parent_rel) {
    walked /= part;
    fs::path full = mods_folder / walked;
    if (exists_itself(full)) continue;
    if (auto e = ops.make_dir(full)) {
      return fail(file_error(e).context(fmt::format(fmt::runtime(texts::creating), display_path(full))));
    }
    created.push_back(mod_path_key(walked));
  }
  fs::path parent = mods_folder / parent_rel;
  auto canonical_parent = canonical_of(parent);
  if (!canonical_parent || !path_within(*canonical_parent, canonical_mods)) {
    return fail(fmt::format("{} leads out of the mods folder{}", planned.key, kNothingWritten));
  }
  auto temp = TempFile::create_in(parent);
  if (!temp) return fail(temp.error());

  DownloadedAsset& asset = assets[planned.asset];
  ByteSource source;
  if (planned.entry) {
    auto entry = asset.zip->entry_at(*planned.entry);
    if (!entry) return fail(entry.error());
    source = std::move(*entry);
  } else {
    if (auto e = asset.file.seek_start()) return fail(file_error(e));
    source = file_source(asset.file);
  }
  // The catalogue pins the archive, not what it unpacks to: the whole mod has a cap too.
  const std::uint64_t room = limits.total_cap - std::min(unpacked, limits.total_cap);
  const std::uint64_t cap = std::min(limits.file_cap, room);
  auto copied = copy_hashing(source, temp->file(), cap);
  if (!copied) return fail(copied.error());
  if (copied->bytes > cap && cap < limits.file_cap) {
    return fail(fmt::format("The mod unpacks to more than the {} MiB the launcher allows{}",
                            limits.total_cap / (1024 * 1024), kNothingWritten));
  }
  if (copied->bytes > cap) return fail(fmt::format("{} exceeds the file size limit", planned.key));
  if (copied->bytes > limits.hash_cap) return fail("File exceeds the download limit");
  unpacked += copied->bytes;
  if (auto e = temp->file().flush_to_disk()) return fail(file_error(e));
  temp->file().close();
  return PreparedFile{planned.clean, planned.key, std::move(*temp), std::move(copied->sha256)};
}

}  // namespace

std::string not_yet_verified(const Mod& mod) {
  return fmt::format("{} has no checked SHA-256 yet: the launcher does not download it (coming soon)", mod.name);
}

bool is_zip_name(std::string_view name) {
  return name.size() >= 4 && equals_ignore_ascii_case(name.substr(name.size() - 4), ".zip");
}

bool matches_file_rule(std::string_view key, std::string_view name) {
  std::string k = lower(key);
  std::string n = lower(name);
  return k == n || k.ends_with("/" + n);
}

bool path_within(const fs::path& inner, const fs::path& root) {
  auto a = inner.begin();
  for (auto b = root.begin(); b != root.end(); ++b, ++a) {
    if (b->empty() && std::next(b) == root.end()) break;  // a trailing separator
    if (a == inner.end()) return false;
    if constexpr (platform::kFileNamesIgnoreCase) {
      if (lower(path_text(*a)) != lower(path_text(*b))) return false;
    } else {
      if (*a != *b) return false;
    }
  }
  return true;
}

Result<HashedFile> download_mod_asset(const HttpClient& client, const Asset& asset,
                                      const DownloadProgress& progress, std::uint64_t cap) {
  platform::File file;
  if (auto e = platform::File::create_anonymous_temp(file)) return fail(file_error(e));
  return download_to_hashed_file(client, asset.url, asset.name, std::move(file), cap, progress);
}

Result<Removal> remove_recorded_file(const fs::path& mods_folder, const fs::path& canonical_mods,
                                     const Written& file, const ModFileOps& ops, std::uint64_t hash_cap) {
  auto clean = check_mod_path(file.path);
  if (!clean) return fail(clean.error());
  fs::path target = mods_folder / *clean;
  platform::EntryInfo info;
  if (auto e = platform::entry_info(target, info)) {
    return fail(file_error(e).context(fmt::format(fmt::runtime(texts::reading), display_path(target))));
  }
  using Kind = platform::EntryInfo::Kind;
  if (info.kind == Kind::missing) return Removal::gone;
  if (info.kind != Kind::file) return Removal::left;
  // The record is outside input: a parent reached through a link may lie anywhere.
  auto parent = canonical_of(target.parent_path());
  if (!parent || !path_within(*parent, canonical_mods)) return Removal::left;
  auto digest = digest_of(target, hash_cap);
  if (!digest || !equals_ignore_ascii_case(*digest, file.sha256)) return Removal::left;
  if (auto e = ops.delete_file(target)) {
    return fail(file_error(e).context(fmt::format(fmt::runtime(texts::deleting_mod_file), display_path(target))));
  }
  return Removal::gone;
}

void remove_recorded_dirs(const fs::path& mods_folder, const fs::path& canonical_mods,
                          const std::vector<std::string>& dirs, const ModFileOps& ops) {
  std::vector<fs::path> paths;
  for (const std::string& d : dirs) {
    if (auto clean = check_mod_path(d)) paths.push_back(*clean);
  }
  sort_paths_deepest_first(paths);
  for (const fs::path& rel : paths) {
    fs::path full = mods_folder / rel;
    platform::EntryInfo info;
    if (platform::entry_info(full, info) || info.kind != platform::EntryInfo::Kind::folder) continue;
    auto real = canonical_of(full);
    if (!real || *real == canonical_mods || !path_within(*real, canonical_mods)) continue;
    (void)ops.delete_empty_dir(full);
  }
}

Result<std::vector<std::string>> install_mod_files(const Mod& mod, const fs::path& mods_folder,
                                                   const DownloadAsset& download, const ModFileOps& ops,
                                                   const InstallLimits& limits) {
  if (mod.withdrawn) return fail(fmt::format("{} is no longer offered by the launcher", mod.name));
  if (is_pending(mod)) return fail(not_yet_verified(mod));
  std::error_code ec;
  auto status = fs::status(mods_folder, ec);
  bool folder_exists = fs::exists(status);
  if (folder_exists && !fs::is_directory(status)) return fail(fmt::format("{} is not a folder", display_path(mods_folder)));

  Manifest record;
  std::optional<Installed> previous;
  if (folder_exists) {
    auto read = read_mods_manifest(mods_folder);
    if (!read) return fail(read.error());
    record = std::move(*read);
    if (auto it = record.mods.find(mod.id); it != record.mods.end()) previous = it->second;
  }

  // Every download verified before anything is planned.
  std::vector<DownloadedAsset> assets;
  for (const Asset& asset : mod.assets) {
    auto got = download(asset);
    if (!got) return fail(got.error());
    platform::File* file = &got->file;
    std::uint64_t size = 0;
    if (auto e = file->size(size)) return fail(file_error(e));
    if (size != asset.size) {
      return fail(fmt::format("{} is {} bytes, the catalogue says {}{}", asset.name, size, asset.size, kNothingWritten));
    }
    Result<std::string> digest = got->sha256.value_or("");
    if (!got->sha256 || size > limits.hash_cap) {
      if (auto e = file->seek_start()) return fail(file_error(e));
      digest = sha256_open_file_limited(*file, limits.hash_cap);
    }
    if (!digest) return fail(digest.error());
    if (auto s = check_sha256_hex(*digest, asset.sha256, asset.name); !s) {
      return fail(s.error().context("Nothing was written"));
    }
    if (auto e = file->seek_start()) return fail(file_error(e));
    DownloadedAsset d;
    if (is_zip_name(asset.name)) {
      auto zip = ZipReader::open_file(std::move(*file));
      if (!zip) return fail(zip.error().context(fmt::format(fmt::runtime(texts::opening), asset.name)));
      d.zip.emplace(std::move(*zip));
    } else {
      d.file = std::move(*file);
    }
    assets.push_back(std::move(d));
  }

  std::vector<PlannedFile> plan;
  for (size_t i = 0; i < mod.assets.size(); ++i) {
    if (auto s = plan_asset(mod.assets[i], i, assets[i], plan); !s) return fail(s.error());
  }

  std::set<std::string> planned_keys;
  for (PlannedFile& p : plan) {
    auto clean = check_mod_path(p.target);
    if (!clean) return fail(clean.error());
    p.clean = *clean;
    p.key = mod_path_key(p.clean);
    p.compared = lower(p.key);
    if (p.compared == kRecordName || p.compared == kJournalName) {
      return fail(fmt::format("{} would replace the launcher's record{}", mod.name, kNothingWritten));
    }
    if (!planned_keys.insert(p.compared).second) {
      return fail(fmt::format("{} puts two files at {}{}", mod.name, p.target, kNothingWritten));
    }
  }

  std::set<std::string> others;
  for (const auto& [id, entry] : record.mods) {
    if (id == mod.id) continue;
    for (const Written& w : entry.files) others.insert(lower(w.path));
  }
  std::set<std::string> previous_keys;
  if (previous) {
    for (const Written& w : previous->files) previous_keys.insert(lower(w.path));
  }
  for (const PlannedFile& p : plan) {
    if (others.contains(p.compared)) {
      return fail(fmt::format("{} is another mod's file: nothing was written. Remove that mod first.", p.key));
    }
    fs::path target = mods_folder / p.clean;
    // A place the system cannot even look at (a path too long for it) is no sign of a file there.
    platform::EntryInfo info;
    if (auto e = platform::entry_info(target, info)) {
      return fail(file_error(e).context(fmt::format(fmt::runtime(texts::reading), display_path(target)))
                      .context(fmt::format("{} cannot be placed in the mods folder{}", p.key, kNothingWritten)));
    }
    if (info.kind != platform::EntryInfo::Kind::missing &&
        (!previous_keys.contains(p.compared) || !is_regular_following_links(target))) {
      return fail(fmt::format("{} is already in the mods folder and the launcher did not put it there for {}{}",
                              p.key, mod.name, kNothingWritten));
    }
  }

  fs::create_directories(mods_folder, ec);
  if (ec) return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::creating), display_path(mods_folder))));
  fs::path canonical_mods = fs::canonical(mods_folder, ec);
  if (ec) return fail(Error::from(ec));

  std::vector<std::string> created;
  std::vector<PreparedFile> prepared;
  std::uint64_t unpacked = 0;
  for (const PlannedFile& p : plan) {
    auto one = extract_one(p, mods_folder, canonical_mods, assets, created, ops, limits, unpacked);
    if (!one) {
      prepared.clear();  // deletes the temporary files first, so their folders can go
      remove_recorded_dirs(mods_folder, canonical_mods, created, ops);
      return fail(one.error());
    }
    prepared.push_back(std::move(*one));
  }

  Installed entry{mod.version, {}, previous ? previous->dirs : std::vector<std::string>{}};
  for (const std::string& d : created) {
    if (std::find(entry.dirs.begin(), entry.dirs.end(), d) == entry.dirs.end()) entry.dirs.push_back(d);
  }
  // Named before the first file moves: a stop from here on is finished or taken back by
  // recover_mods_job, so no file of ours is left that the record does not name.
  ModJournal journal{ModJournal::Job::install, mod.id, previous, entry, {}};
  for (const PreparedFile& f : prepared) {
    journal.next.files.push_back({f.key, f.sha256});
    journal.staged.push_back(mod_path_key(f.clean.parent_path() / f.temp.path().filename()));
  }
  entry.files = journal.next.files;
  if (auto s = write_mod_journal(mods_folder, journal, ops); !s) {
    prepared.clear();
    remove_recorded_dirs(mods_folder, canonical_mods, created, ops);
    return fail(s.error());
  }
  // A failure from here takes the job back as the journal allows; when even that cannot be
  // written, the journal stays for the next start.
  auto failed = [&](Error e) -> Result<std::vector<std::string>> {
    prepared.clear();
    (void)recover_mods_job(mods_folder, ops, limits.hash_cap, Repair::take_back);
    return fail(std::move(e));
  };

  std::vector<std::string> kept;
  if (previous) {
    std::set<std::string> writes;
    for (const PreparedFile& f : prepared) writes.insert(lower(f.key));
    for (const Written& w : previous->files) {
      if (writes.contains(lower(w.path))) continue;
      auto removed = remove_recorded_file(mods_folder, canonical_mods, w, ops, limits.hash_cap);
      if (!removed) return failed(removed.error());
      if (*removed == Removal::left) kept.push_back(w.path);
    }
  }

  for (PreparedFile& f : prepared) {
    fs::path target = mods_folder / f.clean;
    if (auto e = ops.rename(f.temp.path(), target)) {
      return failed(file_error(e).context(fmt::format(fmt::runtime(texts::installing), display_path(target))));
    }
    f.temp.keep();
  }

  record.mods[mod.id] = std::move(entry);
  if (auto s = write_mods_manifest(mods_folder, record, ops); !s) return failed(s.error());
  remove_mod_journal(mods_folder, ops);
  return kept;
}

}  // namespace velmo::mods

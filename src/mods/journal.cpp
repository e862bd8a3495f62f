#include "mods/journal.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "main/file_digest.hpp"
#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "mods/install.hpp"

namespace velmo::mods {

namespace fs = std::filesystem;
using OJson = nlohmann::ordered_json;

namespace {

OJson installed_json(const Installed& entry) {
  OJson files = OJson::array();
  for (const Written& w : entry.files) files.push_back({{"path", w.path}, {"sha256", w.sha256}});
  return {{"version", entry.version}, {"files", std::move(files)}, {"dirs", entry.dirs}};
}

std::optional<Installed> installed_from(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  Installed out;
  try {
    out.version = j.at("version").get<std::string>();
    for (const auto& f : j.at("files")) out.files.push_back({f.at("path").get<std::string>(), f.at("sha256").get<std::string>()});
    out.dirs = j.at("dirs").get<std::vector<std::string>>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  // Paths of the record's own rule only: a journal is never a way out of the folder.
  for (const Written& w : out.files) {
    if (!check_mod_path(w.path)) return std::nullopt;
  }
  return out;
}

std::optional<ModJournal> parse_journal(std::string_view text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("job") || !j["job"].is_string() || !j.contains("id") || !j["id"].is_string()) {
    return std::nullopt;
  }
  ModJournal out;
  std::string job = j["job"].get<std::string>();
  if (job != "install" && job != "remove") return std::nullopt;
  out.job = job == "install" ? ModJournal::Job::install : ModJournal::Job::remove;
  out.id = j["id"].get<std::string>();
  if (j.contains("previous") && !j["previous"].is_null()) {
    out.previous = installed_from(j["previous"]);
    if (!out.previous) return std::nullopt;
  }
  if (out.job == ModJournal::Job::install) {
    auto next = installed_from(j.value("next", nlohmann::json()));
    if (!next || !j.contains("staged") || !j["staged"].is_array()) return std::nullopt;
    out.next = std::move(*next);
    for (const auto& s : j["staged"]) {
      if (!s.is_string() || !check_mod_path(s.get<std::string>())) return std::nullopt;
      out.staged.push_back(s.get<std::string>());
    }
    if (out.staged.size() != out.next.files.size()) return std::nullopt;
  } else if (!out.previous) {
    return std::nullopt;
  }
  return out;
}

// The file at the recorded path holds exactly these bytes: a plain file, not through a link.
bool holds(const fs::path& mods_folder, const std::string& key, const std::string& sha256, std::uint64_t hash_cap) {
  auto clean = check_mod_path(key);
  if (!clean) return false;
  fs::path p = mods_folder / *clean;
  platform::EntryInfo info;
  if (platform::entry_info(p, info) || info.kind != platform::EntryInfo::Kind::file) return false;
  platform::File f;
  if (platform::File::open_read(p, f)) return false;
  auto digest = sha256_file_limited(std::move(f), hash_cap);
  return digest && equals_ignore_ascii_case(*digest, sha256);
}

bool absent(const fs::path& p) {
  platform::EntryInfo info;
  return !platform::entry_info(p, info) && info.kind == platform::EntryInfo::Kind::missing;
}

std::string lower(std::string_view s) { return key_for_comparison(s); }

}  // namespace

Status write_mod_journal(const fs::path& mods_folder, const ModJournal& journal, const ModFileOps& ops) {
  OJson j;
  j["job"] = journal.job == ModJournal::Job::install ? "install" : "remove";
  j["id"] = journal.id;
  j["previous"] = journal.previous ? installed_json(*journal.previous) : OJson(nullptr);
  if (journal.job == ModJournal::Job::install) {
    j["next"] = installed_json(journal.next);
    j["staged"] = journal.staged;
  }
  return write_mods_file(mods_folder, kJournalName, j.dump(2) + "\n", ops);
}

void remove_mod_journal(const fs::path& mods_folder, const ModFileOps& ops) {
  (void)ops.delete_file(mods_folder / kJournalName);
}

Result<std::optional<std::string>> recover_mods_job(const fs::path& mods_folder, const ModFileOps& ops,
                                                    std::uint64_t hash_cap, Repair repair) {
  auto text = read_file_bytes(mods_folder / kJournalName);
  if (!text) return std::optional<std::string>{};
  auto journal = parse_journal(*text);
  if (!journal) {
    // Not ours to act on: a journal cut short is never written (it is replaced whole).
    remove_mod_journal(mods_folder, ops);
    return std::optional<std::string>{};
  }
  auto record = read_mods_manifest(mods_folder);
  if (!record) return fail(record.error());
  std::error_code ec;
  fs::path canonical = fs::canonical(mods_folder, ec);
  if (ec) return fail(Error::from(ec));
  const Installed none;
  const Installed& previous = journal->previous ? *journal->previous : none;

  auto finish = [&](std::optional<Installed> entry, std::string said) -> Result<std::optional<std::string>> {
    if (entry) {
      record->mods[journal->id] = std::move(*entry);
    } else {
      record->mods.erase(journal->id);
    }
    if (auto s = write_mods_manifest(mods_folder, *record, ops); !s) return fail(s.error());
    remove_mod_journal(mods_folder, ops);
    return std::optional<std::string>(std::move(said));
  };
  auto remove_files = [&](const std::vector<Written>& files) {
    for (const Written& w : files) (void)remove_recorded_file(mods_folder, canonical, w, ops, hash_cap);
  };

  if (journal->job == ModJournal::Job::remove) {
    remove_files(previous.files);
    remove_recorded_dirs(mods_folder, canonical, previous.dirs, ops);
    return finish(std::nullopt, fmt::format("The removal of {} was stopped half-way and has been finished", journal->id));
  }

  std::map<std::string, std::string> previous_digest;  // by compared key
  for (const Written& w : previous.files) previous_digest[lower(w.path)] = w.sha256;
  const std::vector<Written>& next = journal->next.files;
  std::vector<bool> in_place(next.size(), false);
  for (size_t i = 0; i < next.size(); ++i) {
    const Written& w = next[i];
    if (repair == Repair::take_back) {
      in_place[i] = holds(mods_folder, w.path, w.sha256, hash_cap);
      continue;
    }
    if (holds(mods_folder, w.path, w.sha256, hash_cap)) {
      in_place[i] = true;
      continue;
    }
    // A staged file goes in only over what the launcher itself wrote there, or over nothing.
    fs::path target = mods_folder / *check_mod_path(w.path);
    fs::path staged = mods_folder / *check_mod_path(journal->staged[i]);
    if (!is_temp_file_name(path_text(staged.filename())) || !holds(mods_folder, journal->staged[i], w.sha256, hash_cap)) {
      continue;
    }
    auto was = previous_digest.find(lower(w.path));
    bool ours = absent(target) || (was != previous_digest.end() && holds(mods_folder, w.path, was->second, hash_cap));
    if (ours && !ops.rename(staged, target)) in_place[i] = true;
  }

  std::set<std::string> next_keys;
  for (const Written& w : next) next_keys.insert(lower(w.path));
  if (repair == Repair::finish_when_whole && std::all_of(in_place.begin(), in_place.end(), [](bool b) { return b; })) {
    std::vector<Written> stale;
    for (const Written& w : previous.files) {
      if (!next_keys.contains(lower(w.path))) stale.push_back(w);
    }
    remove_files(stale);
    return finish(journal->next, fmt::format("The install of {} was stopped half-way and has been finished", journal->id));
  }

  // Taken back: new files go, the staged ones too; a previous file already replaced stays
  // recorded as it now is, so the launcher still manages it.
  for (size_t i = 0; i < next.size(); ++i) {
    if (auto staged = check_mod_path(journal->staged[i]); staged && is_temp_file_name(path_text(staged->filename()))) {
      if (holds(mods_folder, journal->staged[i], next[i].sha256, hash_cap)) (void)ops.delete_file(mods_folder / *staged);
    }
  }
  std::vector<Written> added;
  for (size_t i = 0; i < next.size(); ++i) {
    if (in_place[i] && !previous_digest.contains(lower(next[i].path))) added.push_back(next[i]);
  }
  remove_files(added);
  std::vector<std::string> created;
  for (const std::string& d : journal->next.dirs) {
    if (std::find(previous.dirs.begin(), previous.dirs.end(), d) == previous.dirs.end()) created.push_back(d);
  }
  remove_recorded_dirs(mods_folder, canonical, created, ops);
  std::string said = fmt::format("The install of {} was stopped half-way and has been taken back", journal->id);
  if (!journal->previous) return finish(std::nullopt, std::move(said));
  // A file of the previous version already deleted as stale is no longer recorded: the record
  // names only what is there, and the update on offer brings the rest.
  Installed back = previous;
  std::erase_if(back.files, [&](const Written& w) {
    auto clean = check_mod_path(w.path);
    return !clean || absent(mods_folder / *clean);
  });
  for (Written& w : back.files) {
    for (size_t i = 0; i < next.size(); ++i) {
      if (in_place[i] && lower(next[i].path) == lower(w.path)) w.sha256 = next[i].sha256;
    }
  }
  return finish(std::move(back), std::move(said));
}

}  // namespace velmo::mods

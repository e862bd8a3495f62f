// The journal of a mods job, launcher-mods-journal.json beside the record: written whole before
// an install or a removal moves its first file, it names what the job is about to place or
// delete, so that a job a stop cut short can be finished or taken back and the mods folder and
// its record agree again. Files it does not name are never touched by that repair.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "mods/record.hpp"

namespace velmo::mods {

inline constexpr std::string_view kJournalName = "launcher-mods-journal.json";

struct ModJournal {
  enum class Job { install, remove } job = Job::install;
  std::string id;
  std::optional<Installed> previous;  // the record's entry before the job
  Installed next;                     // install: the entry it records
  std::vector<std::string> staged;    // install: for each of next.files, its temporary file (key form)
};

Status write_mod_journal(const std::filesystem::path& mods_folder, const ModJournal& journal,
                         const ModFileOps& ops = {});
void remove_mod_journal(const std::filesystem::path& mods_folder, const ModFileOps& ops = {});

// After a stop, an install whose new files are all at hand (in place or staged whole) is
// finished; an install that failed in the launcher's own hands is always taken back, to the
// previous version with each file recorded as it now is.
enum class Repair { finish_when_whole, take_back };

// Finishes or takes back an install; finishes a removal. A sentence for the log when a job was
// found; nothing when there was none. An error leaves the journal for the next try.
Result<std::optional<std::string>> recover_mods_job(const std::filesystem::path& mods_folder,
                                                    const ModFileOps& ops = {},
                                                    std::uint64_t hash_cap = 512ull * 1024 * 1024,
                                                    Repair repair = Repair::finish_when_whole);

}  // namespace velmo::mods

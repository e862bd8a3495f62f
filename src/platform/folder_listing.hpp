// One folder opened once: its listing, and questions about the names in it answered relative to
// the open folder, so a walk over many folders pays one path lookup for each.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/file.hpp"

namespace velmo::platform {

struct ListedEntry {
  std::filesystem::path name;
  // The entry itself, links not followed; `missing` when it could not be told.
  EntryInfo::Kind kind = EntryInfo::Kind::missing;
};

class OpenFolder {
 public:
  OpenFolder();
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  // False when the path cannot be opened as a folder.
  bool open(const std::filesystem::path& folder);
  // Every entry but "." and ".."; a listing that fails part-way gives what was read before.
  std::vector<ListedEntry> list();
  // A regular file by that name in the folder, links followed.
  bool holds_regular_file(const std::filesystem::path& name) const;
  // What entry_info gives for the name in the folder.
  FileError entry_info(const std::filesystem::path& name, EntryInfo& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::platform

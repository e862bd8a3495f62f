// A runtime table of the tests' own: rows over small real files, ZIP and .nupkg archives served
// by the loopback server, with digests computed here.
#pragma once

#include <cctype>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

#include <fmt/format.h>

#include "main/error.hpp"
#include "main/zip_reader.hpp"
#include "runtimes/runtime_table.hpp"
#include "support/digest.hpp"
#include "support/temp_dir.hpp"

namespace velmo::test {

using namespace velmo::runtimes;

inline constexpr std::string_view kRuntimeHost = "runtimes.velmo.test";

inline std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The bytes of a ZIP archive of the given entries.
inline std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  auto path = dir / "a.zip";
  int err = 0;
  zip_t* z = zip_open(zip_open_path(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, content] : entries) {
    zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
    zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  zip_close(z);
  return read_text(path);
}

// One file of a fixture row: its content and how the table pins it.
struct FixtureFile {
  std::string name;
  std::string content;
  std::string path = {};  // the entry's path inside the archive
  std::optional<std::uint64_t> size = std::nullopt;
  std::optional<std::uint64_t> limit = std::nullopt;
  std::optional<std::string> sha256 = std::nullopt;  // default: the content's digest
};

class FixtureTable {
 public:
  FixtureTable() { rows_.reserve(32); }  // rows handed out stay where they are
  // A row whose files come one by one from https://runtimes.velmo.test/<id>.
  RuntimePackageSpec& files_row(std::string id, std::string folder, std::vector<FixtureFile> files,
                                bool on_request = false) {
    auto& row = add(id, folder, files, on_request);
    row.source = FilesSource{.base = keep(fmt::format("https://{}/{}", kRuntimeHost, id))};
    return row;
  }
  // A row whose files are entries of https://runtimes.velmo.test/<id>.zip.
  RuntimePackageSpec& archive_row(std::string id, std::string folder, std::vector<FixtureFile> files,
                                  std::optional<std::string> archive_sha256, bool on_request = false,
                                  std::optional<std::uint64_t> archive_size = std::nullopt) {
    auto& row = add(id, folder, files, on_request);
    ArchiveSource source{.size = archive_size,
                         .url = keep(fmt::format("https://{}/{}.zip", kRuntimeHost, id)),
                         .file_name = keep(id + ".zip")};
    if (archive_sha256) source.sha256 = keep(*archive_sha256);
    row.source = source;
    return row;
  }
  RuntimeTable table() const { return {rows_.begin(), rows_.end()}; }
  std::string_view keep(std::string s) { return texts_.emplace_back(std::move(s)); }

 private:
  RuntimePackageSpec& add(const std::string& id, const std::string& folder, const std::vector<FixtureFile>& files,
                          bool on_request) {
    auto& specs = files_.emplace_back();
    for (const auto& f : files) {
      specs.push_back({.size = f.size,
                       .limit = f.limit,
                       .name = keep(f.name),
                       .path = keep(f.path),
                       .sha256 = keep(f.sha256.value_or(sha256_hex(f.content)))});
    }
    return rows_.emplace_back(RuntimePackageSpec{.id = keep(id),
                                                 .title = keep("Package " + id),
                                                 .detail = keep("Detail of " + id),
                                                 .folder = keep(folder),
                                                 .files = specs,
                                                 .on_request = on_request});
  }
  std::deque<std::string> texts_;
  std::deque<std::vector<RuntimeFileSpec>> files_;
  std::vector<RuntimePackageSpec> rows_;
};

}  // namespace velmo::test

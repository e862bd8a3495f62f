/*
 * Returns the folder of a complete benchmark tool, installing it when nothing stands in its place.
 * The order matters: look for a finished folder, check the source's settings, download into an
 * anonymous temporary file, hash it, plan the whole extraction, write into a temporary folder,
 * test that for completeness and only then rename it. Because the rename comes last, a failure at
 * an earlier step leaves the tool's place empty and the next call starts over.
 */
#include "benchmark/tool_install.hpp"

#include <array>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "main/entry_name.hpp"
#include "main/file_digest.hpp"
#include "main/file_helpers.hpp"
#include "main/http.hpp"
#include "main/zip_reader.hpp"
#include "platform/file.hpp"

namespace velmo::benchmark {

namespace fs = std::filesystem;

namespace {

// Paths relative to the tool folder. They are tested on an installed tool and on a freshly
// extracted one, so a name added here also makes existing folders without that file count as
// incomplete.
constexpr std::array<std::string_view, 3> kToolFiles = {"nevrel.exe", "tools/nevrel.dll", "manifest.json"};

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

// Refused before anything is asked of the network or written to the disk.
Status check_source(const ToolSource& source) {
  if (!is_sha256_hex(source.sha256)) {
    return fail(fmt::format("This build has no pinned digest for {}", kToolName));
  }
  if (!is_set(source.repository) || !source.repository.starts_with("https://")) {
    return fail(fmt::format("This build has no download address for {}", kToolName));
  }
  return {};
}

// A folder that already exists is no error, so extraction can call this again for each file of the
// same folder.
Status create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::creating), display_path(folder))));
  return {};
}

// An entry whose path has passed the check; `index` is its position in the archive's entry list,
// by which its content is opened later.
struct PlannedEntry {
  std::size_t index;
  fs::path relative;
  bool folder;
};

// Every entry must name a place inside the folder and be a plain file or a folder; one that is
// not refuses the whole archive before anything of it is written.
Result<std::vector<PlannedEntry>> plan_extraction(const ZipReader& zip) {
  std::vector<PlannedEntry> plan;
  auto entries = zip.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    // Either separator at the end marks a folder: "tools/" is one, "tools/nevrel.dll" is not. The
    // empty name is ruled out first because back() on an empty string is undefined.
    bool folder = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
    auto relative = entry_name_path(e.name);
    if (!relative) return fail(fmt::format("The Nevrel archive holds `{}`, {}", e.name, entry_name_refusal(relative.error())));
    if (!folder && !e.plain_file) {
      return fail(fmt::format("The Nevrel archive holds `{}`, which is not a plain file", e.name));
    }
    plan.push_back({i, std::move(*relative), folder});
  }
  return plan;
}

Status extract_entry(ZipReader& zip, const PlannedEntry& entry, const fs::path& target) {
  auto writing = in_context(texts::writing, target);
  platform::File out;
  // A second entry of the same name fails here rather than replacing the first.
  if (auto e = platform::File::create_new(target, out)) return fail(writing(file_error(e)));
  auto source = zip.entry_at(entry.index);
  if (!source) return fail(writing(std::move(source.error())));
  // Entries pass through in pieces of at most 65536 bytes, so a large file is never held whole in
  // memory. With full reads, 150000 bytes arrive as 65536, 65536 and 18928, and then a read of 0
  // ends the loop.
  std::vector<std::byte> buffer(1 << 16);
  for (;;) {
    auto got = (*source)(buffer);
    if (!got) return fail(writing(std::move(got.error())));
    if (*got == 0) return {};
    // Only the bytes just read are written; after a short read the rest of the buffer still holds
    // the piece before it.
    if (auto e = out.write_all(std::span(buffer).first(*got))) return fail(writing(file_error(e)));
  }
}

// The archive's folders and files in the temporary folder. Links are never made, so every
// folder walked through is one made here.
Status extract_tool_archive(ZipReader& zip, const fs::path& into) {
  auto plan = plan_extraction(zip);
  if (!plan) return fail(std::move(plan.error()));
  for (const PlannedEntry& entry : *plan) {
    fs::path target = into / entry.relative;
    // A file's parent folder is made here as well, so the archive need not list "tools/" before
    // "tools/nevrel.dll", or at all.
    if (auto s = create_folders(entry.folder ? target : target.parent_path()); !s) return s;
    if (entry.folder) continue;
    if (auto s = extract_entry(zip, entry, target); !s) return s;
  }
  return {};
}

// Whether anything, even a dangling link, holds the name; an error counts as nothing.
bool anything_at(const fs::path& path) {
  platform::EntryInfo info;
  if (platform::entry_info(path, info)) return false;
  return info.kind != platform::EntryInfo::Kind::missing;
}

}  // namespace

fs::path benchmark_tools_folder(const fs::path& data_folder) { return data_folder / "benchmark-tools"; }

fs::path benchmark_tool_folder(const fs::path& data_folder) {
  return benchmark_tools_folder(data_folder) / kToolName;
}

bool is_complete_tool_folder(const fs::path& folder) {
  for (std::string_view name : kToolFiles) {
    std::error_code ec;
    // With an error code passed in, a missing or unreadable file gives false instead of an
    // exception.
    if (!fs::is_regular_file(folder / name, ec)) return false;
  }
  return true;
}

std::string tool_archive_url(std::string_view repository) {
  // The release tag is spelled out here while the file name comes from kToolName, which holds the
  // version too; a change of version has to touch both.
  return fmt::format("{}/releases/download/v0.7.2/{}.zip", repository, kToolName);
}

Result<fs::path> ensure_benchmark_tool(const fs::path& data_folder, const ToolSource& source) {
  const fs::path tool = benchmark_tool_folder(data_folder);
  // The presence of the files is enough here and the source is not looked at yet, so a build
  // without a download source can still use a tool that is already installed.
  if (is_complete_tool_folder(tool)) return tool;
  if (anything_at(tool)) {
    return fail(fmt::format("The Nevrel installation is incomplete. Remove {} and try again.", display_path(tool)));
  }
  if (auto s = check_source(source); !s) return fail(std::move(s.error()));

  const fs::path tools = benchmark_tools_folder(data_folder);
  if (auto s = create_folders(tools); !s) return fail(std::move(s.error()));
  // Made inside the tools folder so that the final rename stays on one volume; a folder cannot be
  // renamed across volumes.
  auto temp = TempFolder::create_in(tools);
  if (!temp) return fail(std::move(temp.error()));
  auto client = make_content_client();
  if (!client) return fail(std::move(client.error()));
  platform::File file;
  if (auto e = platform::File::create_anonymous_temp(file)) return fail(file_error(e));

  auto downloaded = download_to_file(*client, tool_archive_url(source.repository), kToolName, std::move(file),
                                     kToolArchiveCap, {});
  if (!downloaded) return fail(std::move(downloaded.error()));
  // Hashing and extraction both read the open file the download gave back, so no file is looked up
  // by name between the proof and the unpacking.
  auto digest = sha256_open_file_limited(*downloaded, kToolArchiveCap);
  if (!digest) return fail(std::move(digest.error()));
  if (auto s = check_sha256_hex(*digest, source.sha256, kToolName); !s) return fail(std::move(s.error()));
  if (auto e = downloaded->seek_start()) return fail(file_error(e));

  auto zip = ZipReader::open_file(std::move(*downloaded));
  if (!zip) return fail(std::move(zip.error()));
  if (auto s = extract_tool_archive(*zip, temp->path()); !s) return fail(std::move(s.error()));
  // The archive is expected to hold one top folder named kToolName. Only that folder is moved;
  // entries beside it stay behind in the temporary folder.
  const fs::path extracted = temp->path() / kToolName;
  if (!is_complete_tool_folder(extracted)) return fail("The Nevrel archive is incomplete");

  std::error_code ec;
  fs::rename(extracted, tool, ec);
  if (ec) return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::installing), display_path(tool))));
  return tool;
}

}  // namespace velmo::benchmark

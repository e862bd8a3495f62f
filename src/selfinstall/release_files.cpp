#include "selfinstall/release_files.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>

#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "platform/file.hpp"
#include "platform/sha256.hpp"
#include "selfinstall/install_paths.hpp"
#include "updater/apply_update.hpp"

namespace velmo::selfinstall {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDigestBlock = 262'144;
constexpr std::array<std::string_view, 3> kReleaseFolders = {"shader-replace", "licenses", "scripts"};

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

bool is_release_folder(std::string_view name) {
  return std::find(kReleaseFolders.begin(), kReleaseFolders.end(), name) != kReleaseFolders.end();
}

// Exactly the files a release may install.
bool is_release_file(const fs::path& relative) {
  return updater::release_entry_path(relative.generic_string()).has_value();
}

bool has_unicode_name(const fs::path& entry) { return is_valid_utf8(path_text(entry.filename())); }

// Appends the release files below `folder` (whose path relative to the walk's root is
// `relative`); `top` limits the folders entered to the release's own.
Status walk(const fs::path& folder, const fs::path& relative, bool top, std::vector<fs::path>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  auto reading = [&](std::error_code code) {
    return Error::from(code).context(fmt::format(fmt::runtime(texts::reading), display_path(folder)));
  };
  if (ec) return fail(reading(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(reading(ec));
    const fs::path& path = it->path();
    if (!has_unicode_name(path)) continue;
    platform::EntryInfo info;
    if (auto e = platform::entry_info(path, info)) return fail(file_error(e).context(
                                                         fmt::format(fmt::runtime(texts::reading), display_path(folder))));
    fs::path rel = relative / path.filename();
    if (info.kind == platform::EntryInfo::Kind::folder) {
      if (top && !is_release_folder(path_text(path.filename()))) continue;
      if (auto s = walk(path, rel, false, out); !s) return s;
    } else if (info.kind == platform::EntryInfo::Kind::file && is_release_file(rel)) {
      out.push_back(std::move(rel));
    }
  }
  if (ec) return fail(reading(ec));
  return {};
}

}  // namespace

Result<std::pair<std::uint64_t, std::string>> file_size_and_sha256(const fs::path& path) {
  platform::File file;
  if (auto e = platform::File::open_read(path, file)) {
    return fail(file_error(e).context(fmt::format(fmt::runtime(texts::opening), display_path(path))));
  }
  platform::Sha256 hasher;
  std::vector<std::byte> buffer(kDigestBlock);
  std::uint64_t count = 0;
  for (;;) {
    size_t got = 0;
    if (auto e = file.read(buffer, got)) {
      return fail(file_error(e).context(fmt::format(fmt::runtime(texts::reading), display_path(path))));
    }
    if (got == 0) break;
    count += got;
    hasher.update(std::span(buffer).first(got));
  }
  auto digest = hasher.finish();
  if (!digest) return fail(fmt::format(fmt::runtime(texts::reading), display_path(path)));
  std::string hex;
  push_hex_lower(*digest, hex);
  return std::pair{count, hex};
}

Result<std::vector<fs::path>> list_files_sorted(const fs::path& folder) {
  std::vector<fs::path> files;
  if (auto s = walk(folder, {}, true, files); !s) return fail(std::move(s.error()));
  std::sort(files.begin(), files.end());
  return files;
}

Status ensure_release_file_dir(InstallJournal& journal, const fs::path& install_dir, const fs::path& file) {
  fs::path dir = file.parent_path();
  if (dir.empty()) return fail("A release file has no folder");
  std::vector<fs::path> created;
  std::error_code ec;
  for (fs::path d = dir; !d.empty() && !fs::exists(d, ec) && within_normalized_path(d, install_dir);
       d = d.parent_path()) {
    created.push_back(d);
    if (d == d.parent_path()) break;
  }
  fs::create_directories(dir, ec);
  if (ec) {
    return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::creating), display_path(dir))));
  }
  journal.folders.insert(journal.folders.end(), created.begin(), created.end());
  if (!fs::exists(fs::symlink_status(file, ec))) journal.files.push_back(file);
  return {};
}

void roll_back_install(const InstallJournal& journal) {
  std::error_code ec;
  for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) fs::remove(*it, ec);
  std::vector<fs::path> folders = journal.folders;
  sort_paths_deepest_first(folders);
  // fs::remove takes only an empty folder, so a folder something else now fills stays.
  for (const auto& f : folders) fs::remove(f, ec);
}

Status check_dir_writable(const fs::path& folder) {
  auto refuse = [&](const std::string& why) {
    return fail(fmt::format("Velmo cannot write in {} ({}): choose a folder of your own.",
                            display_path(folder), why));
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return refuse(Error::from(ec).text());
  auto probe = TempFile::create_in(folder);
  if (!probe) return refuse(probe.error().text());
  return {};
}

}  // namespace velmo::selfinstall

#include "main/file_helpers.hpp"

#include <algorithm>
#include <random>
#include <thread>

namespace velmo {
namespace fs = std::filesystem;

namespace {

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

std::string random_suffix() {
  static constexpr std::string_view chars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, chars.size() - 1);
  std::string s;
  for (int i = 0; i < 6; ++i) s += chars[pick(rng)];
  return s;
}

}  // namespace

Result<TempFile> TempFile::create_in(const fs::path& folder) {
  // A fresh name each try: an existing file is never opened as the temporary file.
  for (int attempt = 0;; ++attempt) {
    TempFile t;
    t.path_ = folder / (".tmp" + random_suffix());
    auto e = platform::File::create_new(t.path_, t.file_);
    if (!e) return t;
    std::error_code ec;
    if (attempt >= 100 || !fs::exists(t.path_, ec)) {
      t.kept_ = true;  // nothing of ours to delete
      return fail(file_error(e));
    }
    t.kept_ = true;
  }
}

TempFile::~TempFile() {
  if (kept_ || path_.empty()) return;
  file_.close();
  std::error_code ec;
  fs::remove(path_, ec);
}

Result<fs::path> create_new_folder(const fs::path& folder, std::string_view prefix) {
  for (int attempt = 0;; ++attempt) {
    fs::path path = folder / (std::string(prefix) + random_suffix());
    std::error_code ec;
    if (fs::create_directory(path, ec)) return path;
    if (ec || attempt >= 100) return fail(ec ? Error::from(ec) : Error("No free temporary folder name"));
  }
}

Result<TempFolder> TempFolder::create_in(const fs::path& folder) {
  auto made = create_new_folder(folder, ".tmp");
  if (!made) return fail(std::move(made.error()));
  TempFolder t;
  t.path_ = std::move(*made);
  return t;
}

TempFolder::~TempFolder() {
  if (kept_ || path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

platform::FileError TempFile::persist(const fs::path& target) {
  auto e = platform::rename_replace(path_, target);
  if (!e) kept_ = true;
  return e;
}

Status write_file_atomically(const fs::path& target, std::span<const std::byte> bytes,
                             const ReplaceOps& ops) {
  if (target.empty() || target.parent_path().empty() || !target.has_filename()) {
    return fail("Destination has no parent directory");
  }
  // A link stays a link: the file it names is the one replaced, so whatever else reads that
  // file sees the save too.
  auto destination = platform::write_destination(target);
  if (!destination) {
    return fail(Error("the link does not lead to a file")
                    .context(fmt::format(fmt::runtime(texts::replacing), display_path(target))));
  }
  const fs::path& file = *destination;
  fs::path parent = file.parent_path();
  if (parent.empty()) return fail("Destination has no parent directory");
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::creating), display_path(parent))));

  auto temp = TempFile::create_in(parent);
  if (!temp) return fail(temp.error());
  if (auto e = temp->file().write_all(bytes)) return fail(file_error(e));
  // The player may keep the file private (0600): the new one is no more readable than the old.
  if (auto e = temp->file().take_permissions_of(file)) return fail(file_error(e));
  if (auto e = temp->file().flush_to_disk()) return fail(file_error(e));
  temp->file().close();

  platform::FileError last;
  for (int attempt = 1; attempt <= 20; ++attempt) {
    last = ops.rename(temp->path(), file);
    if (!last) {
      temp->keep();
      // Without this the rename may still be in memory only, and a power cut brings back the old
      // file or none at all.
      if (auto e = platform::flush_folder(parent)) {
        return fail(file_error(e).context(fmt::format(fmt::runtime(texts::replacing), display_path(target))));
      }
      return {};
    }
    if (!platform::is_transient_lock_error(last.code) || attempt == 20) break;
    if (ops.sleep) {
      ops.sleep(std::chrono::milliseconds(100));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  return fail(file_error(last).context(fmt::format(fmt::runtime(texts::replacing), display_path(target))));
}

bool is_temp_file_name(std::string_view name) {
  if (name.size() != 10 || !name.starts_with(".tmp")) return false;
  return std::all_of(name.begin() + 4, name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

namespace {

bool has_temp_name(const fs::path& p) {
  // Our names are ASCII: a wider unit (Windows names are UTF-16) rules the name out.
  const fs::path filename = p.filename();
  std::string name;
  for (auto unit : filename.native()) {
    if (static_cast<std::uint32_t>(unit) > 0x7F) return false;
    name.push_back(static_cast<char>(unit));
  }
  return is_temp_file_name(name);
}

// Removes the entry when it is a plain file or folder of ours older than the stale age; true
// when it is one of ours (removed or too young), so that a walk does not enter it.
bool remove_if_stale_temp(const fs::path& p, const platform::EntryInfo& info, fs::file_time_type now) {
  using Kind = platform::EntryInfo::Kind;
  // A link of that name is someone else's; a younger one may be another launcher's save in
  // progress.
  if ((info.kind != Kind::file && info.kind != Kind::folder) || !has_temp_name(p)) return false;
  std::error_code ec;
  auto written = fs::last_write_time(p, ec);
  if (ec || now - written < kStaleTempAge) return true;
  // remove_all removes links inside as links, never what they name.
  if (info.kind == Kind::folder) {
    fs::remove_all(p, ec);
  } else {
    fs::remove(p, ec);
  }
  return true;
}

void remove_stale_in(const fs::path& folder, fs::file_time_type now, int depth_left) {
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  std::vector<fs::path> inner;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    platform::EntryInfo info;
    if (platform::entry_info(p, info)) continue;
    if (remove_if_stale_temp(p, info, now)) continue;
    if (info.kind == platform::EntryInfo::Kind::folder && depth_left > 0) inner.push_back(p);
  }
  for (const fs::path& p : inner) remove_stale_in(p, now, depth_left - 1);
}

}  // namespace

void remove_stale_temp_files(const fs::path& folder, fs::file_time_type now) { remove_stale_in(folder, now, 0); }

void remove_stale_temp_files_below(const fs::path& folder, fs::file_time_type now) {
  // Deep enough for any mod's folders; a walk never enters a link.
  remove_stale_in(folder, now, 64);
}

Status write_file_atomically(const fs::path& target, std::string_view text, const ReplaceOps& ops) {
  return write_file_atomically(target, std::as_bytes(std::span(text.data(), text.size())), ops);
}

void push_hex_lower(std::span<const unsigned char> bytes, std::string& out) {
  static constexpr char digits[] = "0123456789abcdef";
  out.reserve(out.size() + bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
}

void push_hex_lower(std::span<const std::byte> bytes, std::string& out) {
  push_hex_lower(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), out);
}

bool is_velmo_exe(const fs::path& path) {
  auto it = path.begin();
  if (it == path.end() || *it != "velmo.exe") return false;
  return ++it == path.end();
}

void sort_paths_deepest_first(std::vector<fs::path>& paths) {
  auto depth = [](const fs::path& p) { return std::distance(p.begin(), p.end()); };
  std::stable_sort(paths.begin(), paths.end(),
                   [&](const fs::path& a, const fs::path& b) { return depth(a) > depth(b); });
}

Result<std::string> read_file_bytes(const fs::path& path) {
  platform::File file;
  if (auto e = platform::File::open_read(path, file)) return fail(file_error(e));
  std::string out;
  std::vector<std::byte> buffer(256 * 1024);
  for (;;) {
    size_t got = 0;
    if (auto e = file.read(buffer, got)) return fail(file_error(e));
    if (got == 0) break;
    out.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
  return out;
}

}  // namespace velmo

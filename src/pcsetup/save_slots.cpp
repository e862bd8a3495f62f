/*
 * Finds the save slots three folder levels below a saves folder, picks a slot's newest revision,
 * and builds either a summary (count, time, title) or a list of digests by which two folders
 * compare. Both walks go through for_each_slot and newest_revision, so they agree on what a slot
 * is and which revision stands for it. Failed reads become 0, no title or a digest of zeros
 * instead of an error.
 */
#include "pcsetup/save_slots.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <system_error>

#include "main/file_digest.hpp"
#include "main/text.hpp"
#include "platform/file.hpp"

namespace velmo::pcsetup {
namespace fs = std::filesystem;

namespace {

// The text starts at byte 36, so 38 bytes is the least that holds one UTF-16 unit.
constexpr std::size_t kTitleMin = 38, kTitleMax = 4096, kTitleOffset = 36, kTitleChars = 100;

std::optional<std::uint64_t> modified_time(const fs::path& path) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::file_clock::to_sys(written).time_since_epoch())
                     .count();
  // A negative count cast to unsigned would become a huge time and make a pre-1970 entry look
  // newest.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Each entry of a folder; a folder that cannot be listed has none, and a listing that fails
// part way keeps what it gave.
template <class F>
void for_each_entry(const fs::path& dir, F&& f) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) f(it->path());
}

std::string name_text(const fs::path& p) { return to_valid_utf8(path_text(p.filename())); }

// "v" and at least one ASCII digit; the number saturates to 0 past 64 bits.
std::optional<std::uint64_t> revision_number(std::string_view name) {
  if (name.size() < 2 || name[0] != 'v') return std::nullopt;
  std::uint64_t n = 0;
  bool overflow = false;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since n may wrap to a small value afterwards; the loop runs on so
    // that a later non-digit still rejects the name.
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
    n = n * 10 + d;
  }
  return overflow ? 0 : n;
}

std::optional<std::string> read_title(const fs::path& revision) {
  auto file = revision / "1";
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec || size < kTitleMin || size > kTitleMax) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  // One byte more than allowed is asked for, so a file that grew after the size check comes out
  // too long and title_from_record refuses it.
  std::string bytes(kTitleMax + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return title_from_record(bytes);
}

// Every slot of a saves folder: `<saves>\<A>\<B>\SARC...`.
template <class F>
void for_each_slot(const fs::path& saves_dir, F&& f) {
  for_each_entry(saves_dir, [&](const fs::path& a) {
    for_each_entry(a, [&](const fs::path& b) {
      for_each_entry(b, [&](const fs::path& slot) {
        std::string name = name_text(slot);
        if (name.starts_with("SARC")) f(slot, name);
      });
    });
  });
}

}  // namespace

std::uint64_t modified_unix_seconds(const fs::path& path) { return modified_time(path).value_or(0); }

bool is_plain_folder(const fs::path& path) {
  platform::EntryInfo info;
  return !platform::entry_info(path, info) && info.kind == platform::EntryInfo::Kind::folder;
}

fs::path saves_folder_of(const fs::path& data_dir) { return data_dir / kTitleFolder / "saves"; }

std::optional<Revision> newest_revision(const fs::path& slot_dir) {
  std::optional<Revision> best;
  std::uint64_t best_number = 0;
  for_each_entry(slot_dir, [&](const fs::path& entry) {
    auto number = revision_number(name_text(entry));
    if (!number || !is_plain_folder(entry)) return;
    std::optional<std::uint64_t> time;
    bool any = false;
    // A revision is as new as its latest direct entry; the folder's own time counts only when it
    // is empty. If entries exist but none gives a time, the revision gets 0.
    for_each_entry(entry, [&](const fs::path& inner) {
      any = true;
      if (auto t = modified_time(inner); t && (!time || *t > *time)) time = t;
    });
    if (!any) time = modified_time(entry);
    Revision r{entry, time.value_or(0)};
    // At equal times the numbers are compared as numbers, so v10 beats v9, which a comparison of
    // names would reverse.
    if (!best || r.time > best->time || (r.time == best->time && *number > best_number)) {
      best = std::move(r);
      best_number = *number;
    }
  });
  return best;
}

std::optional<std::string> title_from_record(std::string_view bytes) {
  if (bytes.size() < kTitleMin || bytes.size() > kTitleMax) return std::nullopt;
  auto rest = bytes.substr(kTitleOffset);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
    // Little-endian pairs: bytes 41 00 give U+0041. The unsigned casts keep bytes from 0x80 up
    // from sign-extending over the other half. The loop's bound drops an odd last byte.
    auto u = static_cast<char16_t>(static_cast<unsigned char>(rest[i]) |
                                   (static_cast<unsigned char>(rest[i + 1]) << 8));
    if (u == 0) break;
    units.push_back(u);
  }
  auto decoded = decode_utf16(units);
  if (!decoded) return std::nullopt;
  std::u32string_view text(*decoded);
  while (!text.empty() && is_unicode_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_unicode_white_space(text.back())) text.remove_suffix(1);
  if (text.empty() || text.size() > kTitleChars) return std::nullopt;
  for (char32_t cp : text) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return std::nullopt;
  }
  return utf8_of(text);
}

SlotScan scan_save_slots(const fs::path& saves_dir) {
  SlotScan scan;
  for_each_slot(saves_dir, [&](const fs::path& slot, const std::string&) {
    ++scan.slots;
    auto revision = newest_revision(slot);
    std::uint64_t time = revision ? revision->time : modified_unix_seconds(slot);
    // Among slots of the same time the last one listed wins.
    if (time >= scan.newest) {
      scan.newest = time;
      // Overwritten even with nothing, so that an older slot's title is not shown beside a newer
      // slot's time.
      scan.title = revision ? read_title(revision->folder) : std::nullopt;
    }
  });
  // "(Auto) Camp" becomes "Camp" with auto_save set; "(auto)" alone sets the flag and leaves no
  // title.
  if (scan.title && scan.title->size() >= 6 && equals_ignore_ascii_case(scan.title->substr(0, 6), "(auto)")) {
    scan.auto_save = true;
    auto name = std::string(trim_unicode(std::string_view(*scan.title).substr(6)));
    scan.title = name.empty() ? std::nullopt : std::optional(std::move(name));
  }
  return scan;
}

SaveFingerprint save_fingerprint(const fs::path& saves_dir) {
  SaveFingerprint pairs;
  for_each_slot(saves_dir, [&](const fs::path& slot, const std::string& name) {
    // These zeros stay when the slot has no revision or its file cannot be opened or hashed, so
    // the slot still counts in the comparison.
    std::string digest(64, '0');
    if (auto revision = newest_revision(slot)) {
      platform::File file;
      if (!platform::File::open_read(revision->folder / "0", file)) {
        if (auto d = sha256_file_limited(std::move(file), std::numeric_limits<std::uint64_t>::max())) {
          digest = std::move(*d);
        }
      }
    }
    pairs.emplace_back(name, std::move(digest));
  });
  // Folder listings come in no fixed order; without the sort two equal folders could compare as
  // different.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

CurrentSave read_current_save(const fs::path& data_dir) { return scan_save_slots(saves_folder_of(data_dir)); }

Json current_save_to_json(const CurrentSave& c) {
  Json j;
  j["slots"] = c.slots;
  j["newest"] = c.newest;
  j["title"] = c.title ? Json(*c.title) : Json(nullptr);
  j["auto"] = c.auto_save;
  return j;
}

}  // namespace velmo::pcsetup

/*
 * Copies and hashes byte streams under a size cap, and accepts an extracted file only when size
 * and digest match its rule. copy_at_most is the shared loop: sha256_limited feeds it into a
 * hasher alone, copy_hashing into a file and a hasher together. It reports an overrun as a count
 * above the cap, not as an error, so its callers must compare. sha256_file_cancellable has its own
 * loop, with no cap.
 */
#include "main/file_digest.hpp"

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

#include "main/text.hpp"
#include "platform/sha256.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

Result<std::string> hex_of(platform::Sha256& hasher) {
  auto digest = hasher.finish();
  if (!digest) return fail("The system could not compute a SHA-256 digest");
  std::string out;
  push_hex_lower(std::span<const unsigned char>(*digest), out);
  return out;
}

// The digest as lower-case hexadecimal digits.
class Sha256 {
 public:
  void update(std::span<const std::byte> bytes) { hasher_.update(bytes); }
  Result<std::string> hex() { return hex_of(hasher_); }

 private:
  platform::Sha256 hasher_;
};

// An exact size wins over a limit, and kDefaultEntryCap applies when the rule has neither. The
// copy and the later check must use this same value, or an overrun would go unnoticed.
std::uint64_t entry_cap(const RuntimeFileSpec& rule) {
  return rule.size ? *rule.size : rule.limit ? *rule.limit : kDefaultEntryCap;
}

}  // namespace

bool is_sha256_hex(std::string_view digest) {
  if (digest.size() != 64) return false;
  for (char c : digest) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

Status check_sha256_hex(std::string_view computed, std::string_view pinned, std::string_view name) {
  if (computed.size() == pinned.size() && equals_ignore_ascii_case(computed, pinned)) return {};
  return fail(fmt::format("SHA-256 mismatch for {}. Expected {}, received {}", name, pinned, computed));
}

// The source keeps a reference, so the file must outlive it. Each call moves the file's position
// on, and a count of 0 means the end.
ByteSource file_source(platform::File& file) {
  return [&file](std::span<std::byte> buf) -> Result<size_t> {
    size_t got = 0;
    if (auto e = file.read(buf, got)) return fail(file_error(e));
    return got;
  };
}

Result<std::uint64_t> copy_at_most(const ByteSource& source, std::uint64_t cap,
                                   const std::function<Status(std::span<const std::byte>)>& sink) {
  std::vector<std::byte> buffer(256 * 1024);
  std::uint64_t total = 0;
  while (total <= cap) {
    // One byte past the cap shows that the source holds more; written so that the largest cap
    // does not wrap to a read of nothing.
    std::uint64_t room = cap - total;
    // With a cap of 10, a source of 25 bytes is asked for 11; once all 11 have come the loop ends
    // and 11 is returned. A source of exactly 10 gives 10, then is asked for 1 more, gives 0 and
    // ends the loop with 10.
    std::uint64_t want = room >= buffer.size() ? buffer.size() : room + 1;
    auto got = source(std::span(buffer.data(), static_cast<size_t>(want)));
    if (!got) return fail(got.error());
    if (*got == 0) break;
    // The sink also receives the byte past the cap, so what it wrote or hashed is of no use when
    // the total exceeds the cap.
    if (auto s = sink(std::span(buffer.data(), *got)); !s) return fail(s.error());
    total += *got;
  }
  return total;
}

Status HashingWriter::write(std::span<const std::byte> bytes) {
  if (auto e = file_.write_all(bytes)) return fail(file_error(e));
  // Hashed and counted only after the write succeeded, so digest and count never include a block
  // whose write failed.
  hasher_.update(bytes);
  written_ += bytes.size();
  return {};
}

Result<std::string> HashingWriter::finish() { return hex_of(hasher_); }

// Succeeds even when the source is too long: the file then holds cap + 1 bytes, and the caller
// must reject it by HashedCopy::bytes.
Result<HashedCopy> copy_hashing(const ByteSource& source, platform::File& file, std::uint64_t cap) {
  HashingWriter writer(file);
  auto total = copy_at_most(source, cap, [&](std::span<const std::byte> bytes) { return writer.write(bytes); });
  if (!total) return fail(total.error());
  auto digest = writer.finish();
  if (!digest) return fail(digest.error());
  return HashedCopy{*total, std::move(*digest)};
}

Result<std::optional<std::string>> sha256_file_cancellable(
    const fs::path& path, const std::atomic<bool>& cancel,
    const std::function<void(std::uint64_t)>& on_block) {
  platform::File file;
  if (auto e = platform::File::open_read(path, file)) return fail(file_error(e));
  std::vector<std::byte> buffer(4 * 1024 * 1024);
  Sha256 digest;
  for (;;) {
    // Cancelling is a success with an empty optional, so callers can tell it from a read error. A
    // cancel set after the read that finds the end is no longer noticed.
    if (cancel.load()) return std::optional<std::string>{};
    size_t got = 0;
    if (auto e = file.read(buffer, got)) return fail(file_error(e));
    if (got == 0) break;
    digest.update(std::span(buffer.data(), got));
    if (on_block) on_block(got);
  }
  auto hex = digest.hex();
  if (!hex) return fail(hex.error());
  return std::optional<std::string>(std::move(*hex));
}

Result<std::string> sha256_limited(const ByteSource& source, std::uint64_t limit) {
  Sha256 digest;
  auto total = copy_at_most(source, limit, [&](std::span<const std::byte> bytes) -> Status {
    digest.update(bytes);
    return {};
  });
  if (!total) return fail(total.error());
  // The total is limit + 1 here when the source was longer, and the digest of that cut-off stream
  // is dropped.
  if (*total > limit) return fail("File exceeds the download limit");
  return digest.hex();
}

Result<std::string> sha256_file_limited(platform::File file, std::uint64_t limit) {
  // The source refers to the parameter, so the whole digest is computed before the file is closed.
  auto r = sha256_limited(file_source(file), limit);
  file.close();
  return r;
}

// The caller's file stays open with its position after the bytes read; it must be rewound before
// its content is read again.
Result<std::string> sha256_open_file_limited(platform::File& file, std::uint64_t limit) {
  return sha256_limited(file_source(file), limit);
}

Result<std::string> sha256_zip_entry_limited(const ByteSource& source, std::uint64_t limit) {
  return sha256_limited(source, limit);
}

Result<TempFile> extract_verified_entry(const ByteSource& entry, const fs::path& folder,
                                        const RuntimeFileSpec& rule) {
  // Until it is kept or persisted, the temporary file is deleted by its destructor, so each
  // failure below leaves nothing behind in the folder.
  auto temp = TempFile::create_in(folder);
  if (!temp) return fail(temp.error());
  auto copy = copy_hashing(entry, temp->file(), entry_cap(rule));
  if (!copy) return fail(copy.error());
  return accept_verified_file(std::move(*temp), *copy, rule);
}

Result<TempFile> accept_verified_file(TempFile temp, const HashedCopy& copy, const RuntimeFileSpec& rule) {
  if (copy.bytes > entry_cap(rule)) return fail(fmt::format("{} exceeds the file size limit", rule.name));
  // With an exact size the cap equals that size, so a longer entry has already failed above and
  // only a shorter one gets here. For a size of 100, 101 bytes report the limit and 99 report the
  // mismatch.
  if (rule.size && *rule.size != copy.bytes) {
    return fail(fmt::format("Size mismatch for {}. Expected {} bytes, received {}", rule.name,
                            *rule.size, copy.bytes));
  }
  if (auto s = check_sha256_hex(copy.sha256, rule.sha256, rule.name); !s) return fail(s.error());
  // Flushed only once all checks have passed, and before the caller renames it: otherwise a power
  // cut could leave the final name on incomplete data.
  if (auto e = temp.file().flush_to_disk()) return fail(file_error(e));
  return temp;
}

Result<TempFile> extract_verified_imported_entry(const ByteSource& entry, const fs::path& folder,
                                                 const RuntimeFileSpec& rule) {
  return extract_verified_entry(entry, folder, rule);
}

}  // namespace velmo

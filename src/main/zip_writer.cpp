/*
 * Collects entries in memory and writes them as one ZIP archive. Open with create or append_to,
 * call add for each entry, then finish once; the file changes only in finish. Destroying the
 * writer earlier discards the pending entries.
 */
#include "main/zip_writer.hpp"

#include <list>

#include <zip.h>

#include "main/zip_reader.hpp"

namespace velmo {

namespace {

// A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 0, 1
// and 1 give 33.
constexpr zip_uint16_t kDosDate1980 = (1 << 5) | 1;  // 1980-01-01
constexpr zip_uint32_t kRegularFile0644 = 0100644u << 16;

}  // namespace

struct ZipWriter::Impl {
  zip_t* archive = nullptr;
  // libzip reads the entries' bytes when the archive is written, not when they are added.
  std::list<std::string> held;
  ~Impl() {
    if (archive) zip_discard(archive);
  }
};

ZipWriter::ZipWriter() : impl_(std::make_unique<Impl>()) {}
ZipWriter::~ZipWriter() = default;
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;

Result<ZipWriter> ZipWriter::open(const std::filesystem::path& archive, int flags) {
  ZipWriter w;
  int code = 0;
  w.impl_->archive = zip_open(zip_open_path(archive).c_str(), flags, &code);
  if (w.impl_->archive == nullptr) return fail(zip_error_text(code));
  return w;
}

Result<ZipWriter> ZipWriter::create(const std::filesystem::path& archive) {
  return open(archive, ZIP_CREATE | ZIP_TRUNCATE);
}

Result<ZipWriter> ZipWriter::append_to(const std::filesystem::path& archive) {
  return open(archive, ZIP_CHECKCONS);
}

Status ZipWriter::add(const std::string& name, std::string bytes) {
  zip_t* z = impl_->archive;
  if (z == nullptr) return fail("The archive is already written");
  // A list never moves its elements, so the address given to libzip stays good while more entries
  // are added; a growing vector would relocate them.
  const std::string& kept = impl_->held.emplace_back(std::move(bytes));
  zip_source_t* src = zip_source_buffer(z, kept.data(), kept.size(), 0);
  if (src == nullptr) return fail(Error(zip_strerror(z)));
  // An entry that already has this name is replaced. The archive takes over src only on success,
  // so the failure branch frees it.
  zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(src);
    return fail(Error(zip_strerror(z)));
  }
  auto i = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 0) != 0 ||
      zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, kRegularFile0644) != 0 ||
      zip_file_set_dostime(z, i, 0, kDosDate1980, 0) != 0) {
    return fail(Error(zip_strerror(z)));
  }
  return {};
}

Status ZipWriter::finish() {
  zip_t* z = impl_->archive;
  if (z == nullptr) return fail("The archive is already written");
  if (zip_close(z) != 0) {
    Error e(zip_strerror(z));
    return fail(e);  // the archive stays open and is discarded with the writer
  }
  // zip_close has freed the handle. Null keeps the destructor from discarding it again and makes a
  // later add or finish fail with a sentence.
  impl_->archive = nullptr;
  return {};
}

}  // namespace velmo

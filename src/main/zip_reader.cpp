#include "main/zip_reader.hpp"

#include <zip.h>

namespace velmo {

Error zip_error_text(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  Error err(zip_error_strerror(&e));
  zip_error_fini(&e);
  return err;
}

namespace {
Error archive_error(zip_t* z) { return Error(zip_strerror(z)); }
}  // namespace

struct ZipReader::Impl {
  zip_t* archive = nullptr;
  std::string bytes;  // keeps an in-memory archive alive
  ~Impl() {
    if (archive) zip_discard(archive);
  }
};

ZipReader::ZipReader() : impl_(std::make_unique<Impl>()) {}
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

Result<ZipReader> ZipReader::open(const std::filesystem::path& archive) {
  int code = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (z == nullptr) return fail(zip_error_text(code));
  ZipReader r;
  r.impl_->archive = z;
  return r;
}

Result<ZipReader> ZipReader::open_bytes(std::string bytes) {
  ZipReader r;
  r.impl_->bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(r.impl_->bytes.data(), r.impl_->bytes.size(), 0, &error);
  if (src == nullptr) {
    Error e(zip_error_strerror(&error));
    zip_error_fini(&error);
    return fail(e);
  }
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (z == nullptr) {
    Error e(zip_error_strerror(&error));
    zip_error_fini(&error);
    zip_source_free(src);
    return fail(e);
  }
  zip_error_fini(&error);
  r.impl_->archive = z;
  return r;
}

std::vector<std::string> ZipReader::entry_names() const {
  std::vector<std::string> names;
  zip_int64_t n = zip_get_num_entries(impl_->archive, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    if (const char* name = zip_get_name(impl_->archive, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
  }
  return names;
}

Result<ByteSource> ZipReader::entry(const std::string& name) {
  zip_int64_t index = zip_name_locate(impl_->archive, name.c_str(), 0);
  if (index < 0) return fail(archive_error(impl_->archive));
  zip_file_t* f = zip_fopen_index(impl_->archive, static_cast<zip_uint64_t>(index), 0);
  if (f == nullptr) return fail(archive_error(impl_->archive));
  auto handle = std::shared_ptr<zip_file_t>(f, [](zip_file_t* p) { zip_fclose(p); });
  return ByteSource([handle](std::span<std::byte> buf) -> Result<size_t> {
    zip_int64_t n = zip_fread(handle.get(), buf.data(), buf.size());
    if (n < 0) return fail(Error(zip_file_strerror(handle.get())));
    return static_cast<size_t>(n);
  });
}

}  // namespace velmo

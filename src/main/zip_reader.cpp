/*
 * Opens a ZIP archive from a path, from memory or from an open file, then lists its entries and
 * hands each out as a byte source. All three ways end in one libzip handle inside Impl, which
 * discards it on destruction. For an open file, libzip calls back into file_source_call, whose
 * FileSource holds the file and the read position. Entries are read by index; a lookup by name
 * first finds the index and then takes the same path.
 */
#include "main/zip_reader.hpp"

#include <array>

#include <zip.h>

#include "main/text.hpp"

namespace velmo {

std::string zip_open_path(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

Error zip_error_text(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // The text belongs to e, so the Error is built before zip_error_fini releases it.
  Error err(zip_error_strerror(&e));
  zip_error_fini(&e);
  return err;
}

namespace {
Error archive_error(zip_t* z) { return Error(zip_strerror(z)); }

// libzip reads the archive through these calls, over the file's own handle.
struct FileSource {
  platform::File file;
  std::uint64_t size = 0;
  std::uint64_t pos = 0;
  zip_error_t error;
};

// A failing command stores its reason in src->error before it returns -1, because libzip fetches
// the reason afterwards through ZIP_SOURCE_ERROR.
zip_int64_t file_source_call(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* src = static_cast<FileSource*>(user);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      src->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Zero tells libzip that the data has ended, so a read at or past the end is no error.
      if (src->pos >= src->size) return 0;
      size_t got = 0;
      auto bytes = std::span(static_cast<std::byte*>(data), static_cast<size_t>(len));
      if (auto e = src->file.read_at(src->pos, bytes, got)) {
        zip_error_set(&src->error, ZIP_ER_READ, e.code);
        return -1;
      }
      // The position advances by what was really read, since a read may deliver fewer bytes than
      // asked for.
      src->pos += got;
      return static_cast<zip_int64_t>(got);
    }
    // The file stays open here, because libzip may open the same source again; ZIP_SOURCE_FREE is
    // what gives it up.
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = src->size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&src->error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&src->error);
      // This ends src and the File inside it, so no command may follow.
      delete src;
      return 0;
    case ZIP_SOURCE_SEEK: {
      zip_int64_t at = zip_source_seek_compute_offset(src->pos, src->size, data, len, &src->error);
      if (at < 0) return -1;
      src->pos = static_cast<std::uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(src->pos);
    case ZIP_SOURCE_SUPPORTS:
      // The list must name the commands handled above and end with -1. Seek and tell belong in it
      // because libzip needs a seekable source: a ZIP archive keeps its directory at the end.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                                            -1);
    default:
      zip_error_set(&src->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The kind a Unix mode of the external attributes gives (0 says nothing), and the MS-DOS
// attribute bits of a folder (0x10) and of a reparse point (0x400).
bool attributes_say_plain_file(zip_uint8_t opsys, zip_uint32_t attributes) {
  if (opsys == ZIP_OPSYS_UNIX) {
    // The Unix mode sits in the upper 16 bits. Mode 0100644 gives kind 0100000, a plain file; a
    // symbolic link's 0120777 gives 0120000 and the answer is false.
    zip_uint32_t kind = (attributes >> 16) & 0170000u;
    return kind == 0 || kind == 0100000u;
  }
  if (opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_WINDOWS_NTFS || opsys == ZIP_OPSYS_VFAT) {
    return (attributes & 0x410u) == 0;
  }
  return true;
}
}  // namespace

struct ZipReader::Impl {
  zip_t* archive = nullptr;
  std::string bytes;  // keeps an in-memory archive alive
  // This body runs before bytes is destroyed, so the archive is discarded while its buffer still
  // exists.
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
  // ZIP_CHECKCONS adds consistency checks on the archive's structure, so an inconsistent one fails
  // here and not at a later read.
  zip_t* z = zip_open(zip_open_path(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (z == nullptr) return fail(zip_error_text(code));
  ZipReader r;
  r.impl_->archive = z;
  return r;
}

Result<ZipReader> ZipReader::open_bytes(std::string bytes) {
  ZipReader r;
  // The bytes reach their final place in the heap-held Impl before libzip is given their address.
  // Moving the ZipReader later moves only the pointer to Impl, so the address holds even for a
  // short text stored inside the string object itself.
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
    // A failed open leaves the source with the caller. After a successful one the archive owns it,
    // and freeing it here would be wrong.
    zip_source_free(src);
    return fail(e);
  }
  zip_error_fini(&error);
  r.impl_->archive = z;
  return r;
}

Result<ZipReader> ZipReader::open_file(platform::File file) {
  auto* src = new FileSource{std::move(file)};
  zip_error_init(&src->error);
  if (auto e = src->file.size(src->size)) {
    // Until zip_source_function_create succeeds, no libzip object owns src, so this exit and the
    // next one release it by hand.
    zip_error_fini(&src->error);
    delete src;
    return fail(Error::os(e.code, e.message));
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* zs = zip_source_function_create(file_source_call, src, &error);
  if (zs == nullptr) {
    Error e(zip_error_strerror(&error));
    zip_error_fini(&error);
    zip_error_fini(&src->error);
    delete src;
    return fail(e);
  }
  zip_t* z = zip_open_from_source(zs, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (z == nullptr) {
    Error e(zip_error_strerror(&error));
    zip_error_fini(&error);
    zip_source_free(zs);  // frees src through ZIP_SOURCE_FREE
    return fail(e);
  }
  zip_error_fini(&error);
  ZipReader r;
  r.impl_->archive = z;
  return r;
}

std::vector<ZipReader::EntryInfo> ZipReader::entries() const {
  std::vector<EntryInfo> out;
  zip_int64_t n = zip_get_num_entries(impl_->archive, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(impl_->archive, index, ZIP_FL_ENC_RAW);
    // An entry without a readable name still gets a row, which keeps positions in this list equal
    // to the indexes entry_at takes.
    EntryInfo info{name ? name : ""};
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(impl_->archive, index, 0, &opsys, &attributes) == 0) {
      info.plain_file = attributes_say_plain_file(opsys, attributes);
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The size is taken only when libzip marks the field as valid; otherwise it stays empty, which
    // differs from a declared size of 0.
    if (zip_stat_index(impl_->archive, index, ZIP_FL_ENC_RAW, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      info.size = st.size;
    }
    out.push_back(std::move(info));
  }
  return out;
}

Result<ByteSource> ZipReader::entry_at(std::size_t index) {
  zip_file_t* f = zip_fopen_index(impl_->archive, static_cast<zip_uint64_t>(index), 0);
  if (f == nullptr) return fail(archive_error(impl_->archive));
  // Copies of the returned reader share one open entry, and the last copy closes it. As with
  // entry(), the archive must outlive them.
  auto handle = std::shared_ptr<zip_file_t>(f, [](zip_file_t* p) { zip_fclose(p); });
  return ByteSource([handle](std::span<std::byte> buf) -> Result<size_t> {
    zip_int64_t n = zip_fread(handle.get(), buf.data(), buf.size());
    if (n < 0) return fail(Error(zip_file_strerror(handle.get())));
    return static_cast<size_t>(n);
  });
}

// Names come in libzip's default encoding, not raw as in entries(), and nameless entries are
// skipped, so a position here need not be an entry's index.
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
  // The test comes before the cast, which would turn -1 into a huge index.
  if (index < 0) return fail(archive_error(impl_->archive));
  return entry_at(static_cast<std::size_t>(index));
}

}  // namespace velmo

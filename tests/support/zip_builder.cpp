#include "support/zip_builder.hpp"

#include <stdexcept>

#include <zip.h>

#include "main/zip_reader.hpp"
#include "support/temp_dir.hpp"

namespace velmo::test {

ZipBuilder& ZipBuilder::file(std::string name, std::string content) {
  entries_.push_back({Entry::Kind::file, std::move(name), std::move(content)});
  return *this;
}

ZipBuilder& ZipBuilder::folder(std::string name) {
  entries_.push_back({Entry::Kind::folder, std::move(name), {}});
  return *this;
}

ZipBuilder& ZipBuilder::link(std::string name, std::string target) {
  entries_.push_back({Entry::Kind::link, std::move(name), std::move(target)});
  return *this;
}

void ZipBuilder::write(const std::filesystem::path& archive) const {
  int code = 0;
  zip_t* z = zip_open(zip_open_path(archive).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (z == nullptr) throw std::runtime_error("zip_open failed");
  auto check = [&](bool ok) {
    if (!ok) {
      std::string why = zip_strerror(z);
      zip_discard(z);
      throw std::runtime_error("building a zip: " + why);
    }
  };
  for (const Entry& e : entries_) {
    zip_int64_t index = -1;
    if (e.kind == Entry::Kind::folder) {
      zip_source_t* src = zip_source_buffer(z, nullptr, 0, 0);
      index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
      check(index >= 0);
      check(zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (040755u << 16) | 0x10u) == 0);
      continue;
    }
    zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
    check(src != nullptr);
    index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    if (index < 0) zip_source_free(src);
    check(index >= 0);
    auto at = static_cast<zip_uint64_t>(index);
    check(zip_set_file_compression(z, at, ZIP_CM_DEFLATE, 0) == 0);
    zip_uint32_t mode = e.kind == Entry::Kind::link ? 0120777u : 0100644u;
    check(zip_file_set_external_attributes(z, at, 0, ZIP_OPSYS_UNIX, mode << 16) == 0);
  }
  check(zip_close(z) == 0);
}

std::string ZipBuilder::bytes() const {
  TempDir dir;
  write(dir / "archive.zip");
  return read_text(dir / "archive.zip");
}

}  // namespace velmo::test

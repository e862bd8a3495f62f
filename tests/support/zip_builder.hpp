// Real ZIP archives for the tests: plain files (deflated), folder entries, and entries whose
// attributes mark a symbolic link, under any name, however unsafe.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmo::test {

class ZipBuilder {
 public:
  ZipBuilder& file(std::string name, std::string content);
  // The name as stored; a folder entry's usually ends with "/".
  ZipBuilder& folder(std::string name);
  // A Unix symbolic link entry pointing at `target`.
  ZipBuilder& link(std::string name, std::string target);

  void write(const std::filesystem::path& archive) const;
  std::string bytes() const;

 private:
  struct Entry {
    enum class Kind { file, folder, link } kind;
    std::string name;
    std::string content;
  };
  std::vector<Entry> entries_;
};

}  // namespace velmo::test

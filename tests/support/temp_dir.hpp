// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A relative "a/b" names the path the system would give for it: with its own separators, so
  // that a path the code under test builds from the parts compares equal on Windows too.
  std::filesystem::path operator/(std::string_view name) const {
    return path_ / std::filesystem::path(name).make_preferred();
  }
  // Writes a file (creating its folders) and returns its path.
  std::filesystem::path write(std::string_view relative, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

std::string read_text(const std::filesystem::path& p);

}  // namespace velmo::test

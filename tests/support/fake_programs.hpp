// Puts the fake programs built with the tests where the launcher will find them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::test {

// The built fake program of that name (tests/fakes/<name>.cpp).
std::filesystem::path fake_program(std::string_view name);

// Copies a fake program into `folder` under `as_name` and returns the copy's path.
std::filesystem::path install_fake(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view as_name);

// Puts a folder first on PATH for the lifetime of this object.
class PathPrepend {
 public:
  explicit PathPrepend(const std::filesystem::path& folder);
  ~PathPrepend();

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace velmo::test

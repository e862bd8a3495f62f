#include "support/fake_programs.hpp"

#include <cstdlib>

namespace velmo::test {

std::filesystem::path fake_program(std::string_view name) {
  return std::filesystem::path(VELMO_FAKES_DIR) / name;
}

std::filesystem::path install_fake(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view as_name) {
  std::filesystem::create_directories(folder);
  auto target = folder / as_name;
  std::filesystem::copy_file(fake_program(name), target,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(target, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  return target;
}

PathPrepend::PathPrepend(const std::filesystem::path& folder) {
  if (const char* old = std::getenv("PATH")) {
    old_ = old;
    had_ = true;
  }
  std::string value = folder.string() + (had_ ? ":" + old_ : std::string());
  ::setenv("PATH", value.c_str(), 1);
}

PathPrepend::~PathPrepend() {
  if (had_) {
    ::setenv("PATH", old_.c_str(), 1);
  } else {
    ::unsetenv("PATH");
  }
}

}  // namespace velmo::test

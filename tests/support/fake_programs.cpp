/*
 * Resolves fake programs in the folder fixed at build time by VELMO_FAKES_DIR, copies them under
 * other names, and puts a folder ahead of the process's PATH. PATH belongs to the whole process
 * and the destructor writes back what the constructor saved, so nested objects must end in the
 * reverse order of their creation.
 */
#include "support/fake_programs.hpp"

#include "platform/environment.hpp"

namespace velmo::test {

std::filesystem::path fake_program(std::string_view name) {
#ifdef _WIN32
  return std::filesystem::path(VELMO_FAKES_DIR) / (std::string(name) + ".exe");
#else
  return std::filesystem::path(VELMO_FAKES_DIR) / name;
#endif
}

std::filesystem::path install_fake(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view as_name) {
  std::filesystem::create_directories(folder);
  auto target = folder / as_name;
  std::filesystem::copy_file(fake_program(name), target,
                             std::filesystem::copy_options::overwrite_existing);
  // Adds the owner's read, write and execute bits to those the copy already has instead of
  // replacing them.
  std::filesystem::permissions(target, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  return target;
}

PathPrepend::PathPrepend(const std::filesystem::path& folder) {
#ifdef _WIN32
  constexpr char separator = ';';
#else
  constexpr char separator = ':';
#endif
  if (auto old = platform::get_env("PATH")) {
    old_ = *old;
    had_ = true;
  }
  auto u8 = folder.u8string();
  std::string value(u8.begin(), u8.end());
  // Folder /tmp/x before an old PATH of /usr/bin gives /tmp/x:/usr/bin. With no old PATH the
  // separator is left out, since an empty entry means the current directory on POSIX.
  if (had_) value += separator + old_;
  platform::set_env("PATH", value);
}

PathPrepend::~PathPrepend() {
  if (had_) {
    platform::set_env("PATH", old_);
  } else {
    platform::unset_env("PATH");
  }
}

}  // namespace velmo::test

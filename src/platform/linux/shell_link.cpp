#include "platform/shell_link.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace velmo::platform {
namespace {

FileError from_errno(int err) { return FileError{err, std::strerror(err)}; }

// A value of the string type: backslashes and control characters escaped, a leading blank kept.
std::string entry_value(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of an Exec line: always quoted, so blanks and reserved characters stay inside
// it; inside the quotes `"`, backquote, `$` and `\` take a backslash, and `%` is doubled so it
// is never a field code. The result is then escaped as a string value.
std::string exec_argument(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  return entry_value(quoted);
}

FileError write_whole(const std::filesystem::path& path, const std::string& text) {
  // Executable, as desktops only start a launcher file on the Desktop that is.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
  if (fd < 0) return from_errno(errno);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return from_errno(err);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) return from_errno(errno);
  return {};
}

}  // namespace

std::filesystem::path shortcut_file_name(std::string_view name) {
  return std::string(name) + ".desktop";
}

FileError write_shell_link(const std::filesystem::path& link, const std::filesystem::path& target,
                           const std::filesystem::path& working_folder,
                           const std::filesystem::path& icon) {
  std::string name = link.stem().string();
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + entry_value(name) + "\n";
  text += "Exec=" + exec_argument(target.string()) + "\n";
  text += "Path=" + entry_value(working_folder.string()) + "\n";
  text += "Icon=" + entry_value(icon.string()) + "\n";
  text += "Terminal=false\n";

  // Written beside the link under a hidden name and moved over it, so a reader never sees half
  // an entry.
  std::filesystem::path temp;
  FileError e;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = link.parent_path() / temp_file_name();
    e = write_whole(temp, text);
    if (e.code != EEXIST) break;
  }
  if (e) {
    if (e.code != EEXIST) ::unlink(temp.c_str());
    return e;
  }
  if (::rename(temp.c_str(), link.c_str()) != 0) {
    FileError e = from_errno(errno);
    ::unlink(temp.c_str());
    return e;
  }
  return {};
}

}  // namespace velmo::platform

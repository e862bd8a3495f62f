// What the platform says of an entry, from what lstat gave for it.
#pragma once

#include <sys/stat.h>

#include "platform/file.hpp"

namespace velmo::platform {

inline EntryInfo entry_info_of(const struct stat& st) {
  using Kind = EntryInfo::Kind;
  EntryInfo out;
  out.kind = S_ISLNK(st.st_mode)   ? Kind::link
             : S_ISDIR(st.st_mode) ? Kind::folder
             : S_ISREG(st.st_mode) ? Kind::file
                                   : Kind::other;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.device = static_cast<std::uint64_t>(st.st_dev);
  return out;
}

}  // namespace velmo::platform

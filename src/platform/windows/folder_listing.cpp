#include "platform/folder_listing.hpp"

#include <system_error>

namespace velmo::platform {

// The listing's own types take a junction for a folder here, so each entry's kind comes from
// entry_info, which tells a link from a folder.
struct OpenFolder::Impl {
  std::filesystem::path folder;
  bool open = false;
};

OpenFolder::OpenFolder() : impl_(std::make_unique<Impl>()) {}
OpenFolder::~OpenFolder() = default;

bool OpenFolder::open(const std::filesystem::path& folder) {
  std::error_code ec;
  impl_->folder = folder;
  impl_->open = std::filesystem::is_directory(folder, ec);
  return impl_->open;
}

std::vector<ListedEntry> OpenFolder::list() {
  std::vector<ListedEntry> out;
  if (!impl_->open) return out;
  std::error_code ec;
  std::filesystem::directory_iterator it(impl_->folder, std::filesystem::directory_options::skip_permission_denied, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ListedEntry entry{it->path().filename()};
    EntryInfo info;
    if (!platform::entry_info(it->path(), info)) entry.kind = info.kind;
    out.push_back(std::move(entry));
  }
  return out;
}

bool OpenFolder::holds_regular_file(const std::filesystem::path& name) const {
  std::error_code ec;
  return impl_->open && std::filesystem::is_regular_file(impl_->folder / name, ec);
}

FileError OpenFolder::entry_info(const std::filesystem::path& name, EntryInfo& out) const {
  return platform::entry_info(impl_->folder / name, out);
}

}  // namespace velmo::platform

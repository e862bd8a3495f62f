/*
 * Sorts the machine's mounts into the two lists the game search uses: roots to walk, and fenced
 * mounts to stay out of. Outside Windows the mount table is read whole and handed to a parser that
 * works on text alone, and the disk is asked about the resulting roots only afterwards. On Windows
 * the drive letters are tried one by one and the fenced list stays empty.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include "main/text.hpp"
#include "main/windows_paths.hpp"
#include "settings/machine.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

// Octal escapes of mountinfo ("\040" for a space).
std::string unescape(std::string_view s) {
  // A backslash without three octal digits after it is copied as it stands. For "\040" the sum is
  // 0*64 + 4*8 + 0 = 32, a space.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() &&
        std::all_of(s.begin() + i + 1, s.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The character after `top` must be a slash, so "/dev/shm" is under "/dev" but "/devices" is not.
bool under(std::string_view path, std::string_view top) {
  return path == top || (path.starts_with(top) && path.size() > top.size() && path[top.size()] == '/');
}

// Pseudo, package-image and network file systems: no game lives there as a local drive.
constexpr std::array<std::string_view, 31> kNotLocal = {
    "proc",     "sysfs",      "devtmpfs", "devpts",   "tmpfs",      "cgroup",    "cgroup2",
    "securityfs", "pstore",   "efivarfs", "bpf",      "debugfs",    "tracefs",   "mqueue",
    "hugetlbfs", "configfs",  "fusectl",  "autofs",   "binfmt_misc", "rpc_pipefs", "nsfs",
    "ramfs",    "squashfs",   "nfs",      "nfs4",     "cifs",       "smb3",      "smbfs",
    "afs",      "ceph",       "selinuxfs"};

constexpr std::array<std::string_view, 4> kSystemTrees = {"/proc", "/sys", "/dev", "/run"};

// "major:minor" of mountinfo as st_dev numbers it (glibc's makedev encoding).
std::optional<std::uint64_t> device_number(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::uint64_t major = 0, minor = 0;
  auto [m_end, m_ec] = std::from_chars(text.data(), text.data() + colon, major);
  auto [n_end, n_ec] = std::from_chars(text.data() + colon + 1, text.data() + text.size(), minor);
  // Both numbers must use up their whole side of the colon. Without a device number, is_fenced
  // treats everything below the mount as fenced.
  if (m_ec != std::errc() || n_ec != std::errc() || m_end != text.data() + colon ||
      n_end != text.data() + text.size()) {
    return std::nullopt;
  }
  // The low bits of both numbers keep the old 16-bit layout and the high bits go above them: "8:1"
  // gives 8*256 + 1 = 2049.
  return ((major & 0xfffff000ull) << 32) | ((major & 0xfffull) << 8) |
         ((minor & 0xffffff00ull) << 12) | (minor & 0xffull);
}

}  // namespace

bool is_local_file_system(std::string_view type) {
  // FUSE serves whatever its program fetches, mostly from the network (sshfs, rclone, s3fs,
  // gluster); only the block-backed kind reads a local disk (ntfs-3g, exfat).
  if (type == "fuseblk") return true;
  if (type == "fuse" || type.starts_with("fuse.") || type == "davfs") return false;
  // A type that is not listed counts as local, so ext4 or btrfs need no entry.
  return std::find(kNotLocal.begin(), kNotLocal.end(), type) == kNotLocal.end();
}

DriveRoots drive_roots_from_mountinfo(std::string_view text) {
  DriveRoots out;
  auto fence = [&](FencedMount m) {
    if (std::find(out.fenced.begin(), out.fenced.end(), m) == out.fenced.end()) {
      out.fenced.push_back(std::move(m));
    }
  };
  for (auto line : split_lines(text)) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    // The number of optional fields before the dash varies, so the type is found from the dash. In
    // "36 35 8:1 / /mnt/games rw shared:1 - ext4 /dev/sda1 rw" the mount is field 4 and the type,
    // ext4, follows the dash.
    auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end()) continue;
    // Unescaped only after the split, or a space in a mount point would break it into two fields.
    std::string mount = unescape(fields[4]);
    const std::string& type = *(dash + 1);
    bool system = std::any_of(kSystemTrees.begin(), kSystemTrees.end(),
                              [&](std::string_view top) { return under(mount, top); });
    if (system || !is_local_file_system(type)) {
      fence(FencedMount{mount, device_number(fields[2])});
    } else if (std::find(out.roots.begin(), out.roots.end(), fs::path(mount)) == out.roots.end()) {
      out.roots.emplace_back(mount);
    }
  }
  // The system trees stay out even where they are plain folders of the root file system.
  for (auto top : kSystemTrees) {
    bool listed = std::any_of(out.fenced.begin(), out.fenced.end(),
                              [&](const FencedMount& m) { return m.path == top; });
    // With no device, the fence covers everything below the tree, whatever device it is on.
    if (!listed) fence(FencedMount{fs::path(top), std::nullopt});
  }
  return out;
}

DriveRoots local_drive_roots() {
  DriveRoots out;
#ifdef _WIN32
  // C: to Z:; A: and B: are never tried.
  for (int drive = 2; drive < 26; ++drive) {
    std::string root = windows_drive_root(drive);
    if (is_folder_at(root)) out.roots.emplace_back(root);
  }
#else
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // If the table cannot be read the text is empty, which gives no roots and just the system trees
  // as fences.
  out = drive_roots_from_mountinfo(text.str());
  // A single file can be a mount point too, and such a root cannot be walked. Fenced mounts are
  // not queried here, so a network mount that hangs does not block this step.
  std::erase_if(out.roots, [](const fs::path& p) { return !is_folder_at(p); });
#endif
  return out;
}

}  // namespace velmo

#include "platform/file.hpp"

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "folder_link.hpp"
#include "platform_test_support.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

std::span<const std::byte> bytes_of(std::string_view s) { return std::as_bytes(std::span(s)); }

std::string read_rest(File& f) {
  std::string out;
  std::byte buffer[1000];
  for (;;) {
    size_t got = 0;
    EXPECT_FALSE(f.read(buffer, got));
    if (got == 0) break;
    out.append(reinterpret_cast<const char*>(buffer), got);
  }
  return out;
}

TEST(PlatformFile, CreateNewRefusesAnyExistingName) {
  test::TempDir dir;
  File f;
  ASSERT_FALSE(File::create_new(dir / "a.tmp", f));
  EXPECT_TRUE(f.is_open());

  File again;
  FileError e = File::create_new(dir / "a.tmp", again);
  EXPECT_TRUE(e);
  EXPECT_FALSE(e.message.empty());
  EXPECT_FALSE(again.is_open());

  std::filesystem::create_directory(dir / "folder");
  File over_folder;
  EXPECT_TRUE(File::create_new(dir / "folder", over_folder));
}

TEST(PlatformFile, WrittenBytesReadBackAfterFlushAndRewind) {
  test::TempDir dir;
  std::string content;
  for (int i = 0; i < 300000; ++i) content.push_back(static_cast<char>(i * 7));
  File f;
  ASSERT_FALSE(File::create_new(dir / "data.bin", f));
  ASSERT_FALSE(f.write_all(bytes_of(content)));
  ASSERT_FALSE(f.flush_to_disk());
  ASSERT_FALSE(f.seek_start());
  EXPECT_EQ(read_rest(f), content);
  f.close();
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(test::read_text(dir / "data.bin"), content);

  File empty;
  ASSERT_FALSE(File::create_new(dir / "empty.bin", empty));
  ASSERT_FALSE(empty.flush_to_disk());
  EXPECT_EQ(std::filesystem::file_size(dir / "empty.bin"), 0u);
}

TEST(PlatformFile, NamesBeyondAsciiAreKeptExactly) {
  test::TempDir dir;
  auto name = test::from_utf8("Zérath VI — sauvegarde ✓.txt");
  File f;
  ASSERT_FALSE(File::create_new(dir.path() / name, f));
  ASSERT_FALSE(f.write_all(bytes_of("x")));
  f.close();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(test::utf8(e.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{"Zérath VI — sauvegarde ✓.txt"});
  File r;
  ASSERT_FALSE(File::open_read(dir.path() / name, r));
  EXPECT_EQ(read_rest(r), "x");
}

TEST(PlatformFile, OpenReadRefusesAMissingFileAndAFolder) {
  test::TempDir dir;
  File f;
  EXPECT_TRUE(File::open_read(dir / "missing.txt", f));
  EXPECT_FALSE(f.is_open());
  EXPECT_TRUE(File::open_read(dir.path(), f));
  EXPECT_FALSE(f.is_open());
}

TEST(PlatformFile, RenameReplacesTheTargetEvenWhileTheNewFileIsStillOpen) {
  test::TempDir dir;
  auto target = dir.write("settings.ini", "old");
  // The way a temporary file is moved into place: written, flushed, renamed while still open.
  File tmp;
  ASSERT_FALSE(File::create_new(dir / ".tmpabc123", tmp));
  ASSERT_FALSE(tmp.write_all(bytes_of("new")));
  ASSERT_FALSE(tmp.flush_to_disk());
  FileError e = rename_replace(dir / ".tmpabc123", target);
  EXPECT_FALSE(e) << e.code << ": " << e.message;
  tmp.close();
  EXPECT_EQ(test::read_text(target), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / ".tmpabc123"));
}

TEST(PlatformFile, ATargetHeldOpenIsReplacedOrRefusedAsTransient) {
  test::TempDir dir;
  auto target = dir.write("launcher-config.json", "old");
  auto source = dir.write("next.json", "new");
  {
    // Another program's ordinary open, which on Windows does not let the file be replaced.
    std::ifstream holder(target, std::ios::binary);
    ASSERT_TRUE(holder.is_open());
    FileError e = rename_replace(source, target);
    if (e) {
      EXPECT_TRUE(is_transient_lock_error(e.code)) << e.code << ": " << e.message;
      EXPECT_EQ(test::read_text(target), "old");
    }
  }
  if (std::filesystem::exists(source)) {
    EXPECT_FALSE(rename_replace(source, target));
  }
  EXPECT_EQ(test::read_text(target), "new");
}

TEST(PlatformFile, AMissingSourceIsNotATransientError) {
  test::TempDir dir;
  FileError e = rename_replace(dir / "missing", dir / "target");
  ASSERT_TRUE(e);
  EXPECT_FALSE(is_transient_lock_error(e.code));
  EXPECT_FALSE(std::filesystem::exists(dir / "target"));
}

TEST(PlatformEntry, EachKindIsTheEntryItselfAndALinkIsNeverFollowed) {
  test::TempDir dir;
  auto file = dir.write("target/file.bin", "12345");
  test::FolderLink link(dir / "target", dir / "link");
  ASSERT_TRUE(link.made()) << "this system lets the test make no folder link";
  struct Case {
    std::filesystem::path path;
    EntryInfo::Kind kind;
  };
  const Case cases[] = {
      {dir / "target", EntryInfo::Kind::folder},
      {file, EntryInfo::Kind::file},
      {link.path(), EntryInfo::Kind::link},
      {dir / "missing", EntryInfo::Kind::missing},
      {dir / "missing" / "below", EntryInfo::Kind::missing},
      {file / "below", EntryInfo::Kind::missing},
  };
  for (const auto& c : cases) {
    EntryInfo info;
    FileError e = entry_info(c.path, info);
    EXPECT_FALSE(e) << test::utf8(c.path) << ": " << e.message;
    EXPECT_EQ(info.kind, c.kind) << test::utf8(c.path);
  }
  EntryInfo info;
  ASSERT_FALSE(entry_info(file, info));
  EXPECT_EQ(info.size, 5u);
  // What lies behind a link is what it names, taken as it is.
  ASSERT_FALSE(entry_info(link.path() / "file.bin", info));
  EXPECT_EQ(info.kind, EntryInfo::Kind::file);
}

TEST(PlatformEntry, ALinkIsRemovedAndWhatItNamesIsKept) {
  test::TempDir dir;
  auto file = dir.write("target/file.bin", "kept");
  test::FolderLink link(dir / "target", dir / "link");
  ASSERT_TRUE(link.made());
  FileError e = remove_link(link.path());
  // Wine refuses to remove a link of the file system below it; what it names is kept all the same.
  if (!test::under_wine()) {
    EXPECT_FALSE(e) << e.code << ": " << e.message;
    EntryInfo info;
    ASSERT_FALSE(entry_info(link.path(), info));
    EXPECT_EQ(info.kind, EntryInfo::Kind::missing);
  }
  EXPECT_EQ(test::read_text(file), "kept");
  EXPECT_TRUE(remove_link(dir / "missing"));
}

}  // namespace
}  // namespace velmo::platform

namespace velmo::platform {
namespace {

std::size_t entries_in(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// The temporary folder is pointed at a test folder, so that what the file leaves there shows.
TEST(PlatformAnonymousFile, ReadsWritesAndLeavesNothingBehindOnceClosed) {
  test::TempDir dir;
#ifdef _WIN32
  test::ScopedEnv tmp("TMP", test::utf8(dir.path()));
#else
  test::ScopedEnv tmp("TMPDIR", test::utf8(dir.path()));
#endif
  {
    File f;
    ASSERT_FALSE(File::create_anonymous_temp(f));
    ASSERT_FALSE(f.write_all(bytes_of("0123456789")));
#ifndef _WIN32
    EXPECT_EQ(entries_in(dir.path()), 0u) << "no name reaches the file on Linux";
#endif
    std::uint64_t size = 0;
    ASSERT_FALSE(f.size(size));
    EXPECT_EQ(size, 10u);

    std::byte buffer[4];
    size_t got = 0;
    ASSERT_FALSE(f.read_at(6, buffer, got));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), "6789");
    ASSERT_FALSE(f.read_at(10, buffer, got));
    EXPECT_EQ(got, 0u) << "at the end";
    ASSERT_FALSE(f.seek_start());
    EXPECT_EQ(read_rest(f), "0123456789");
  }
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

}  // namespace
}  // namespace velmo::platform

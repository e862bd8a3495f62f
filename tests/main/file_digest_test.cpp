#include "main/file_digest.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "main/zip_reader.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;

TEST(Sha256, FilesAndLimits) {
  TempDir dir;
  auto abc = dir.write("abc", "abc");
  std::atomic<bool> never{false};
  auto d = sha256_file_cancellable(abc, never);
  ASSERT_TRUE(d && *d);
  EXPECT_EQ(**d, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::atomic<bool> cancelled{true};
  auto c = sha256_file_cancellable(abc, cancelled);
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->has_value());
  EXPECT_FALSE(sha256_file_cancellable(dir / "missing", never));

  for (auto [limit, ok] : {std::pair<std::uint64_t, bool>{3, true}, {2, false}, {100, true},
                           {UINT64_MAX - 1, true}, {UINT64_MAX, true}}) {
    platform::File f;
    ASSERT_FALSE(platform::File::open_read(abc, f));
    auto r = sha256_file_limited(std::move(f), limit);
    EXPECT_EQ(bool(r), ok) << limit;
    if (ok) {
      EXPECT_EQ(*r, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") << limit;
    } else {
      EXPECT_EQ(r.error().text(), "File exceeds the download limit");
    }
  }
}

TEST(Sha256, LimitedReadsAtMostOneBytePastTheLimit) {
  size_t served = 0;
  ByteSource endless = [&](std::span<std::byte> buf) -> Result<size_t> {
    served += buf.size();
    return buf.size();
  };
  EXPECT_FALSE(sha256_zip_entry_limited(endless, 1000));
  EXPECT_EQ(served, 1001u);
}

// A real archive with the given entries.
fs::path make_zip(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& entries) {
  auto path = dir / "package.zip";
  int err = 0;
  zip_t* z = zip_open(zip_open_path(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  std::vector<std::string> keep;
  keep.reserve(entries.size());
  for (const auto& [name, body] : entries) {
    keep.push_back(body);
    zip_source_t* s = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
    zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  zip_close(z);
  return path;
}

constexpr std::string_view kTenDigest = "84d89877f0d4041efb6bf91a16f0248f2fd573e6af05c19f96bedb9f882f7882";

// What the hashing copy wrote, its count and its digest, for sources within and past the cap.
TEST(CopyHashing, TheDigestIsOfTheBytesWritten) {
  TempDir dir;
  const std::string text = "abc";
  for (auto [cap, bytes] : {std::pair<std::uint64_t, std::uint64_t>{3, 3}, {100, 3}, {2, 3}}) {
    std::size_t at = 0;
    ByteSource source = [&](std::span<std::byte> buf) -> Result<size_t> {
      size_t n = std::min(buf.size(), text.size() - at);
      std::memcpy(buf.data(), text.data() + at, n);
      at += n;
      return n;
    };
    platform::File out;
    const fs::path path = dir / fmt::format("copy-{}", cap);
    ASSERT_FALSE(platform::File::create_new(path, out));
    auto copy = copy_hashing(source, out, cap);
    ASSERT_TRUE(copy) << copy.error().text();
    out.close();
    EXPECT_EQ(copy->bytes, bytes) << cap;  // one byte past the cap shows the source held more
    EXPECT_EQ(copy->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(read_text(path), text);
  }
}

TEST(ExtractVerifiedEntry, ChecksSizeCapAndDigest) {
  TempDir dir;
  auto archive = make_zip(dir, {{"bin/ten.dll", "0123456789"}, {"bin/eleven.dll", "0123456789A"},
                                {"bin/nine.dll", "012345678"}});
  auto zip = ZipReader::open(archive);
  ASSERT_TRUE(zip) << zip.error().text();
  auto out = dir / "out";
  fs::create_directories(out);

  struct Case {
    std::string entry;
    std::optional<std::uint64_t> size, limit;
    std::string sha;
    std::string error;  // empty: accepted
  };
  std::string upper(kTenDigest);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::vector<Case> cases = {
      {"bin/ten.dll", 10, {}, std::string(kTenDigest), ""},
      {"bin/ten.dll", 10, {}, upper, ""},
      {"bin/ten.dll", {}, 10, std::string(kTenDigest), ""},
      {"bin/ten.dll", {}, UINT64_MAX, std::string(kTenDigest), ""},
      {"bin/eleven.dll", 10, {}, std::string(kTenDigest), "x.dll exceeds the file size limit"},
      {"bin/eleven.dll", {}, 10, std::string(kTenDigest), "x.dll exceeds the file size limit"},
      {"bin/nine.dll", 10, {}, std::string(kTenDigest),
       "Size mismatch for x.dll. Expected 10 bytes, received 9"},
      {"bin/nine.dll", {}, {}, std::string(kTenDigest), "SHA-256"},
  };
  for (const auto& c : cases) {
    auto entry = zip->entry(c.entry);
    ASSERT_TRUE(entry) << entry.error().text();
    RuntimeFileSpec rule{c.size, c.limit, "x.dll", c.entry, c.sha};
    auto r = extract_verified_entry(*entry, out, rule);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.entry << ": " << r.error().text();
      EXPECT_EQ(read_text(r->path()), "0123456789");
    } else if (c.error.starts_with("SHA-256")) {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().text().starts_with("SHA-256 mismatch for x.dll. Expected " + std::string(kTenDigest)))
          << r.error().text();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
  // Every temporary file was deleted: the accepted ones were dropped without being persisted.
  EXPECT_TRUE(fs::is_empty(out));
}

TEST(ExtractVerifiedEntry, AcceptedFileCanBeMovedIntoPlace) {
  TempDir dir;
  auto zip = ZipReader::open(make_zip(dir, {{"ten.dll", "0123456789"}}));
  ASSERT_TRUE(zip);
  auto entry = zip->entry("ten.dll");
  ASSERT_TRUE(entry);
  auto r = extract_verified_entry(*entry, dir.path(), {10, {}, "ten.dll", "ten.dll", kTenDigest});
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->persist(dir / "ten.dll"));
  EXPECT_EQ(read_text(dir / "ten.dll"), "0123456789");
  EXPECT_FALSE(zip->entry("absent.dll"));
}

}  // namespace
}  // namespace velmo

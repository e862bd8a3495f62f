// What a package's files on disk make of its status, and the records the page receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtimes/runtime_commands.hpp"
#include "runtimes/runtime_status.hpp"
#include "runtime_fixture.hpp"

namespace velmo::runtimes {
namespace {

namespace fs = std::filesystem;
using test::FixtureFile;

TEST(RuntimeTable, HoldsTheTenPackagesInOrderAndNoInventedDigest) {
  std::vector<std::string_view> ids;
  for (const auto& row : runtime_packages()) {
    ids.push_back(row.id);
    for (const auto& file : row.files) EXPECT_FALSE(is_set(file.sha256)) << file.name;
  }
  EXPECT_EQ(ids, (std::vector<std::string_view>{"agility", "sdl", "dlss", "fsr", "xess", "dlss-nr",
                                                "dlss-latewarp", "dlss-nr-compat", "streamline", "mfg"}));
  auto dlss = find_runtime_package(runtime_packages(), "dlss");
  ASSERT_TRUE(dlss);
  EXPECT_EQ(missing_download_data(**dlss), "This build has no pinned digest for nvngx_dlss.dll");
  for (std::string_view id : {"DLSS", " dlss", ""}) {
    auto r = find_runtime_package(runtime_packages(), id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Unknown runtime package");
  }
}

TEST(RuntimeTable, ThisBuildsPackagesAreListedAsNotAvailableAndFilesPresentArePresentNotDamaged) {
  test::TempDir dir;
  dir.write("core/taverin.exe", "core");
  dir.write("core/SDL3.dll", "any bytes");
  dir.write("core/LICENSE.txt", "any bytes");
  auto list = runtime_status(dir / "core/taverin.exe");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 10u);
  for (const auto& record : *list) EXPECT_TRUE(record["unavailable"].is_string()) << record["id"];
  EXPECT_EQ((*list)[1]["status"], "Present");
  EXPECT_EQ((*list)[1]["mismatched"], nlohmann::ordered_json::array());
  EXPECT_EQ((*list)[2]["unavailable"], "This build has no pinned digest for nvngx_dlss.dll");
}

class Status : public ::testing::Test {
 protected:
  Status() {
    core = dir.path() / "core";
    fs::create_directories(core);
    dir.write("core/taverin.exe", "core");
    // A pinned size and an upper-case pin; a default cap; a limit; two rows sharing a folder.
    table.files_row("sized", "sized",
                    {{.name = "big.dll", .content = "twelve bytes", .size = 12},
                     {.name = "upper.dll", .content = "upper", .sha256 = test::upper(test::sha256_hex("upper"))}});
    table.files_row("limited", "", {{.name = "small.dll", .content = "1234", .limit = 4}});
    table.files_row("dlss", "dlss", {{.name = "a.dll", .content = "a"}});
    table.files_row("latewarp", "dlss", {{.name = "b.dll", .content = "b"}}, true);
    // One file pinned, one this build has no digest for (but a length).
    table.files_row("unpinned", "up",
                    {{.name = "pinned.dll", .content = "pinned"},
                     {.name = "open.dll", .content = "ope", .size = 3, .sha256 = std::string(kNotSet)}});
  }
  nlohmann::ordered_json status_of(std::string_view id) {
    auto list = runtime_status(core / "taverin.exe", {.table = table.table()});
    for (const auto& r : *list) {
      if (r["id"] == id) return r;
    }
    return {};
  }

  test::TempDir dir;
  fs::path core;
  test::FixtureTable table;
};

TEST_F(Status, FilesOnDiskDecideEachPackagesStatus) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // relative to the core folder
    std::string id;
    std::string status;
    std::vector<std::string> missing, mismatched;
  };
  const Case cases[] = {
      {"nothing there", {}, "sized", "Missing", {"big.dll", "upper.dll"}, {}},
      {"all there, an upper-case pin", {{"sized/big.dll", "twelve bytes"}, {"sized/upper.dll", "upper"}},
       "sized", "Verified", {}, {}},
      // Same length, other bytes: the digest decides.
      {"altered", {{"sized/big.dll", "twelve BYTES"}, {"sized/upper.dll", "upper"}}, "sized", "Installed",
       {}, {"big.dll"}},
      {"another length than pinned", {{"sized/big.dll", "short"}, {"sized/upper.dll", "upper"}}, "sized",
       "Installed", {}, {"big.dll"}},
      {"one absent, one altered", {{"sized/upper.dll", "UPPER"}}, "sized", "Missing", {"big.dll"}, {"upper.dll"}},
      {"over its limit", {{"small.dll", "12345"}}, "limited", "Installed", {}, {"small.dll"}},
      {"in the core folder itself", {{"small.dll", "1234"}}, "limited", "Verified", {}, {}},
      {"a shared folder: each row its own files", {{"dlss/a.dll", "a"}}, "latewarp", "Missing", {"b.dll"}, {}},
      {"a shared folder: the other row", {{"dlss/a.dll", "a"}}, "dlss", "Verified", {}, {}},
      // Present, and nothing this build knows says otherwise.
      {"no digest here, any bytes", {{"up/pinned.dll", "pinned"}, {"up/open.dll", "xyz"}}, "unpinned", "Present",
       {}, {}},
      {"no digest here, but the wrong length", {{"up/pinned.dll", "pinned"}, {"up/open.dll", "four"}}, "unpinned",
       "Installed", {}, {"open.dll"}},
      {"no digest here, and a pinned file altered", {{"up/pinned.dll", "PINNED"}, {"up/open.dll", "xyz"}},
       "unpinned", "Installed", {}, {"pinned.dll"}},
      {"no digest here, one absent", {{"up/open.dll", "xyz"}}, "unpinned", "Missing", {"pinned.dll"}, {}},
  };
  for (const auto& c : cases) {
    for (const char* folder : {"sized", "dlss", "up"}) fs::remove_all(core / folder);
    fs::remove(core / "small.dll");
    for (const auto& [path, content] : c.files) dir.write("core/" + path, content);
    auto r = status_of(c.id);
    EXPECT_EQ(r["status"], c.status) << c.what;
    EXPECT_EQ(r["missing"], nlohmann::ordered_json(c.missing)) << c.what;
    EXPECT_EQ(r["mismatched"], nlohmann::ordered_json(c.mismatched)) << c.what;
  }
}

TEST_F(Status, AFolderWhereAFileBelongsIsMissingNotMismatched) {
  fs::create_directories(core / "sized/big.dll");
  dir.write("core/sized/upper.dll", "upper");
  auto r = status_of("sized");
  EXPECT_EQ(r["missing"], nlohmann::ordered_json({"big.dll"}));
  EXPECT_EQ(r["mismatched"], nlohmann::ordered_json::array());

}

TEST_F(Status, AFileOverTheDefaultCapIsMismatched) {
  test::FixtureTable big;
  big.files_row("big", "", {{.name = "huge.dll", .content = "x"}});
  {
    std::ofstream f(core / "huge.dll", std::ios::binary);
    f.seekp(static_cast<std::streamoff>(kFileCap));
    f.put('x');  // a sparse file of 192 MiB + 1 byte
  }
  auto list = runtime_status(core / "taverin.exe", {.table = big.table()});
  EXPECT_EQ((*list)[0]["mismatched"], nlohmann::ordered_json({"huge.dll"}));
}

TEST_F(Status, ACorePathThatDoesNotCheckOutGivesEveryFileAsMissing) {
  for (const fs::path& exe : {fs::path(), fs::path("relative/taverin.exe"), core, core / "absent.exe"}) {
    auto list = runtime_status(exe, {.table = table.table()});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 5u);
    EXPECT_EQ((*list)[0]["status"], "Missing");
    EXPECT_EQ((*list)[0]["missing"], nlohmann::ordered_json({"big.dll", "upper.dll"}));
  }
  auto record = runtime_status(fs::path(), {.table = table.table()}).value()[3];
  std::vector<std::string> keys;
  for (const auto& [k, v] : record.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "detail", "folder", "status", "missing", "mismatched",
                                            "onRequest", "license", "unavailable"}));
  EXPECT_EQ(record["onRequest"], true);
  EXPECT_TRUE(record["license"].is_null());
}

}  // namespace
}  // namespace velmo::runtimes

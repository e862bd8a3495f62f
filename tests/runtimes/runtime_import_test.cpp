// Importing files the player chose (by digest, or as the package's archive) and removing the
// packages installed on request.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime_rig.hpp"
#include "runtimes/runtime_install.hpp"

namespace velmo::runtimes {
namespace {

namespace fs = std::filesystem;
using test::FixtureFile;

// The table holds the cases that matter for an import: packages of single files and of archives,
// two packages that share a folder, and two that pin the same file.
class Import : public test::RuntimeRig, public ::testing::Test {
 protected:
  Import() {
    table.files_row("dlss", "dlss", {{.name = "nvngx_dlss.dll", .content = "dlss"},
                                     {.name = "nvngx_dlssg.dll", .content = "frame generation"}});
    // Shares the folder dlss with the row above but is on request, so removing it must leave the
    // other package's files alone.
    table.files_row("dlss-latewarp", "dlss", {{.name = "nvngx_latewarp.dll", .content = "warp"}}, true);
    table.archive_row("agility", "D3D12",
                      {{.name = "D3D12Core.dll", .content = "d3d12", .path = "build/native/bin/x64/D3D12Core.dll"},
                       {.name = "LICENSE.txt", .content = "licence", .path = "LICENSE.txt"}},
                      std::nullopt);
    // An invented archive digest that the archives made in these tests do not have, so an import
    // for this package can succeed only through a single file.
    table.archive_row("xess", "xess", {{.name = "libxess_fg.dll", .content = "xess", .path = "bin/libxess_fg.dll"}},
                      std::string(64, 'b'), true);
    // Its nvngx_dlssg.dll has the same content, and so the same digest, as the one in dlss.
    table.archive_row("streamline", "streamline",
                      {{.name = "sl.common.dll", .content = "sl", .path = "bin/x64/sl.common.dll"},
                       {.name = "nvngx_dlssg.dll", .content = "frame generation", .path = "bin/x64/nvngx_dlssg.dll"}},
                      std::string(64, 'c'));
  }
  Status import(const std::string& id, std::vector<fs::path> files) {
    return import_runtime_files(app, core, id, files, env());
  }
  Status remove(const std::string& id) { return remove_runtime_package(core, id, env()); }
  // Writes the chosen file outside the core folder, as a download would be.
  fs::path chosen(std::string_view name, std::string_view content) {
    return dir.write(fmt::format("downloads/{}", name), content);
  }
};

TEST_F(Import, AFileOfAnyNameIsPlacedUnderTheNameItsDigestPins) {
  ASSERT_TRUE(import("dlss", {chosen("renamed copy.bin", "dlss")}));
  EXPECT_EQ(test::read_text(core / "dlss/nvngx_dlss.dll"), "dlss");
  EXPECT_TRUE(fs::exists(dir / "downloads/renamed copy.bin"));  // copied, not moved
  // The message names the file as the player chose it, not the name it will get; the total is
  // null.
  EXPECT_EQ(progress().at(0), (nlohmann::ordered_json{
                                  {"id", "dlss"}, {"message", "Verifying renamed copy.bin"}, {"bytes", 0}, {"total", nullptr}}));
  EXPECT_EQ(progress().size(), 1u);
}

TEST_F(Import, AFileThatMatchesNoPinIsRefusedWithTheWordsOfItsSource) {
  auto r = import("dlss", {chosen("fake.dll", "not dlss")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "SHA-256 mismatch: fake.dll does not match a file for Package dlss");

  // This package comes as an archive, so the file is tried as a pinned file and as the archive,
  // and the error gives both digests.
  r = import("xess", {chosen("fake.zip", "not a zip")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            fmt::format("fake.zip is not a verified file or archive for Package xess: SHA-256 mismatch for the "
                        "runtime archive. Expected {}, received {}",
                        std::string(64, 'b'), test::sha256_hex("not a zip")));

  // Nothing is placed when any chosen file fails, also those before it.
  r = import("dlss", {chosen("good.dll", "dlss"), chosen("bad.dll", "bad")});
  // The good file comes first in the list, so its absence afterwards shows that all files are
  // checked before one is placed.
  ASSERT_FALSE(r);
  EXPECT_FALSE(fs::exists(core / "dlss/nvngx_dlss.dll"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Import, AnArchiveIsTakenWholeOrNotAtAll) {
  // The agility row pins no archive digest, so this archive is accepted through the digests of its
  // entries, each placed under its plain name without the path inside the archive.
  auto nupkg = test::zip_bytes({{"build/native/bin/x64/D3D12Core.dll", "d3d12"}, {"LICENSE.txt", "licence"}});
  ASSERT_TRUE(import("agility", {chosen("microsoft.direct3d.d3d12.1.620.2.nupkg", nupkg)}));
  EXPECT_EQ(test::read_text(core / "D3D12/D3D12Core.dll"), "d3d12");
  EXPECT_EQ(test::read_text(core / "D3D12/LICENSE.txt"), "licence");

  // Clears the result of the first import, so that a file found later could only come from the
  // second.
  fs::remove_all(core / "D3D12");
  // The one entry present is correct, yet it must not be placed while LICENSE.txt is missing.
  auto lacking = test::zip_bytes({{"build/native/bin/x64/D3D12Core.dll", "d3d12"}});
  auto r = import("agility", {chosen("partial.zip", lacking)});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with(
      "partial.zip is not a verified file or archive for Package agility: Finding LICENSE.txt in the runtime archive"))
      << r.error().text();
  EXPECT_FALSE(fs::exists(core / "D3D12/D3D12Core.dll"));
  EXPECT_TRUE(fs::exists(core / "D3D12"));  // an import keeps the folder it made
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Import, AFileTwoPackagesPinIsPlacedAloneForTheOneAskedFor) {
  // The old content does not match its pin. Importing another file of the package must neither
  // replace nor reject it.
  dir.write("core/streamline/sl.common.dll", "old");
  ASSERT_TRUE(import("streamline", {chosen("nvngx_dlssg.dll", "frame generation")}));
  EXPECT_EQ(test::read_text(core / "streamline/nvngx_dlssg.dll"), "frame generation");
  EXPECT_EQ(test::read_text(core / "streamline/sl.common.dll"), "old");
  // The digest also fits the dlss package, but the id asked for decides the folder.
  EXPECT_FALSE(fs::exists(core / "dlss/nvngx_dlssg.dll"));
  // Nothing is fetched to complete the package: an import works from the chosen files alone.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(Import, RefusalsBeforeAnythingIsRead) {
  EXPECT_EQ(import("dlss", {}).error().text(), "Choose at least one runtime file");
  EXPECT_EQ(import("nope", {chosen("a.dll", "dlss")}).error().text(), "Unknown runtime package");
  // Joining an empty name leaves a path that ends in a separator, and such a path has no file
  // name.
  EXPECT_EQ(import("dlss", {core / ""}).error().text(), "Missing file name");
  EXPECT_TRUE(import("dlss", {dir / "downloads/absent.dll"}).error().text().starts_with("Opening "));

  test::FixtureTable unpinned;
  unpinned.files_row("dlss", "dlss", {{.name = "nvngx_dlss.dll", .content = "x", .sha256 = std::string(kNotSet)}});
  // The table pins no digest for this file, so there is nothing to check it against and the import
  // is refused whatever its content.
  auto r = import_runtime_files(app, core, "dlss", {chosen("a.dll", "x")}, {.table = unpinned.table()});
  EXPECT_EQ(r.error().text(), "This build has no pinned digest for nvngx_dlss.dll");
}

TEST_F(Import, RemovalTakesOnlyOnRequestPackagesAndKeepsASharedFolder) {
  dir.write("core/dlss/nvngx_dlss.dll", "dlss");
  dir.write("core/dlss/nvngx_latewarp.dll", "warp");
  // The folder stays because it still holds a file of the dlss package.
  ASSERT_TRUE(remove("dlss-latewarp"));
  EXPECT_FALSE(fs::exists(core / "dlss/nvngx_latewarp.dll"));
  EXPECT_TRUE(fs::exists(core / "dlss/nvngx_dlss.dll"));

  // The package is known and its file is present, but it is not on request, so it is refused and
  // the file is kept.
  EXPECT_EQ(remove("dlss").error().text(), "Package dlss is not removed from the launcher");
  EXPECT_TRUE(fs::exists(core / "dlss/nvngx_dlss.dll"));
  EXPECT_EQ(remove("nope").error().text(), "Unknown runtime package");

  // Already gone: fine, and the emptied own folder goes too.
  ASSERT_TRUE(remove("dlss-latewarp"));
  dir.write("core/xess/libxess_fg.dll", "xess");
  // This was the last file in the package's own folder, so the folder goes with it.
  ASSERT_TRUE(remove("xess"));
  EXPECT_FALSE(fs::exists(core / "xess"));
  // Removal can be repeated even when the folder itself no longer exists.
  ASSERT_TRUE(remove("xess"));
}

}  // namespace
}  // namespace velmo::runtimes

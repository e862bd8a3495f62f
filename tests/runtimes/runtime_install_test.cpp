// Installing runtime packages from the loopback server: which packages a call installs, the
// checks before anything is placed, the caps, the progress, and what is left after a failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime_rig.hpp"
#include "runtimes/runtime_install.hpp"
#include "support/signed_pe.hpp"

namespace velmo::runtimes {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FixtureFile;
using test::Reply;

class Install : public test::RuntimeRig, public ::testing::Test {
 protected:
  Status install(std::optional<std::string> id = std::nullopt) {
    return install_runtime_packages(app, core, id, env());
  }
  RuntimeStatus status(std::string_view id) {
    return verify_runtime_package(core, **find_runtime_package(table.table(), id)).status;
  }
  // A files row "<id>" of one file <id>.dll, served as it is pinned.
  void served_files_row(const std::string& id, bool on_request = false) {
    table.files_row(id, id, {{.name = id + ".dll", .content = "bytes of " + id}}, on_request);
    serve(id, id + ".dll", "bytes of " + id);
  }
};

TEST_F(Install, WithoutAnIdEveryMissingPackageNotOnRequestIsInstalledInTableOrder) {
  const std::string core_dll = "d3d12 core", licence = "licence text";
  auto nupkg = test::zip_bytes({{"build/native/bin/x64/D3D12Core.dll", core_dll}, {"LICENSE.txt", licence},
                                {"other/unused.txt", "not taken"}});
  table.archive_row("agility", "D3D12",
                    {{.name = "D3D12Core.dll", .content = core_dll, .path = "build/native/bin/x64/D3D12Core.dll"},
                     {.name = "LICENSE.txt", .content = licence, .path = "LICENSE.txt"}},
                    std::nullopt);
  serve_archive("agility", nupkg);
  served_files_row("sdl");
  served_files_row("xess", true);
  auto zip = test::zip_bytes({{"bin/fg.dll", "frame generation"}});
  table.archive_row("mfg", "mfg", {{.name = "fg.dll", .content = "frame generation", .path = "bin/fg.dll"}},
                    test::sha256_hex(zip));
  serve_archive("mfg", zip);
  served_files_row("latewarp", true);

  ASSERT_TRUE(install()) << install().error().text();
  EXPECT_EQ(request_targets(), (std::vector<std::string>{"/agility.zip", "/sdl/sdl.dll", "/mfg.zip"}));
  EXPECT_EQ(test::read_text(core / "D3D12/D3D12Core.dll"), core_dll);
  EXPECT_EQ(test::read_text(core / "D3D12/LICENSE.txt"), licence);
  EXPECT_FALSE(fs::exists(core / "D3D12/other"));
  EXPECT_EQ(test::read_text(core / "mfg/fg.dll"), "frame generation");
  for (auto id : {"agility", "sdl", "mfg"}) EXPECT_EQ(status(id), RuntimeStatus::verified) << id;
  EXPECT_FALSE(fs::exists(core / "xess"));
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "TAVERIN Launcher/0.1");

  // Nothing missing any more: nothing is asked for.
  ASSERT_TRUE(install());
  EXPECT_EQ(server.request_count(), 3u);
}

TEST_F(Install, AnInstalledPackageIsLeftAloneUnlessAskedForByIdAndOnlyItsChangedFileIsFetched) {
  table.files_row("fsr", "fsr", {{.name = "a.dll", .content = "first"}, {.name = "b.dll", .content = "second"}});
  serve("fsr", "a.dll", "first");
  serve("fsr", "b.dll", "second");
  dir.write("core/fsr/a.dll", "first");
  dir.write("core/fsr/b.dll", "altered");

  ASSERT_TRUE(install());
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_EQ(status("fsr"), RuntimeStatus::installed);

  ASSERT_TRUE(install("fsr"));
  EXPECT_EQ(request_targets(), (std::vector<std::string>{"/fsr/b.dll"}));
  EXPECT_EQ(test::read_text(core / "fsr/b.dll"), "second");

  // Verified: asking for it by id fetches nothing.
  ASSERT_TRUE(install("fsr"));
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(install("nope").error().text(), "Unknown runtime package");
}

TEST_F(Install, AnArchivePackageExtractsEveryFileAgainEvenWhenOneWasMissing) {
  auto zip = test::zip_bytes({{"x.dll", "x"}, {"y.dll", "y"}});
  table.archive_row("streamline", "streamline",
                    {{.name = "x.dll", .content = "x", .path = "x.dll"}, {.name = "y.dll", .content = "y", .path = "y.dll"}},
                    test::upper(test::sha256_hex(zip)));
  serve_archive("streamline", zip);
  dir.write("core/streamline/x.dll", "x");
  auto before = fs::last_write_time(core / "streamline/x.dll");
  ASSERT_TRUE(install("streamline")) << install("streamline").error().text();
  EXPECT_EQ(status("streamline"), RuntimeStatus::verified);
  EXPECT_NE(fs::last_write_time(core / "streamline/x.dll"), before);  // replaced by the proven copy
}

TEST_F(Install, FailingPackagesGiveOneLineEachInTableOrderAndTheOthersStayInstalled) {
  served_files_row("agility");
  table.files_row("sdl", "sdl", {{.name = "sdl.dll", .content = "x"}});
  server.on(fmt::format("{}/sdl/sdl.dll", test::kRuntimeHost), Reply::status_only(404));
  served_files_row("dlss");
  auto zip = test::zip_bytes({{"m.dll", "m"}});
  table.archive_row("mfg", "mfg", {{.name = "m.dll", .content = "m", .path = "m.dll"}}, std::string(64, 'a'));
  serve_archive("mfg", zip);

  auto r = install();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            fmt::format("Package sdl: Downloading sdl.dll: https://{}/sdl/sdl.dll returned HTTP 404 Not Found\n"
                        "Package mfg: SHA-256 mismatch for the runtime archive. Expected {}, received {}",
                        test::kRuntimeHost, std::string(64, 'a'), test::sha256_hex(zip)));
  EXPECT_EQ(status("agility"), RuntimeStatus::verified);
  EXPECT_EQ(status("dlss"), RuntimeStatus::verified);
  // The folders these installs made are gone again, with every temporary file.
  EXPECT_FALSE(fs::exists(core / "sdl"));
  EXPECT_FALSE(fs::exists(core / "mfg"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Install, ProvenFilesArePlacedOnlyWhenEveryFileOfThePackagePassed) {
  table.files_row("fsr", "fsr",
                  {{.name = "a.dll", .content = "first"}, {.name = "b.dll", .content = "second", .size = 6}});
  serve("fsr", "a.dll", "first");
  serve("fsr", "b.dll", "secon");
  dir.write("core/fsr/keep.txt", "the player's");
  auto r = install("fsr");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Size mismatch for b.dll. Expected 6 bytes, received 5");
  EXPECT_FALSE(fs::exists(core / "fsr/a.dll"));
  EXPECT_TRUE(fs::exists(core / "fsr/keep.txt"));  // a folder that was there stays
  EXPECT_TRUE(leftovers().empty());

  auto zip = test::zip_bytes({{"x.dll", "x"}});
  table.archive_row("xess", "xess", {{.name = "x.dll", .content = "x", .path = "x.dll"},
                                     {.name = "y.dll", .content = "y", .path = "bin/y.dll"}},
                    std::nullopt);
  serve_archive("xess", zip);
  r = install("xess");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("Finding bin/y.dll in the runtime archive: ")) << r.error().text();
  EXPECT_FALSE(fs::exists(core / "xess"));
}

TEST_F(Install, DownloadsAreCappedBeforeAndWhileTheyArriveAndLeaveNoTemporaryFile) {
  table.files_row("announced", "announced", {{.name = "a.dll", .content = "x", .limit = 1000}});
  server.on(fmt::format("{}/announced/a.dll", test::kRuntimeHost), Reply::generated(1001));
  Reply chunked = Reply::paced(std::string(400, 'c'), 5, 0ms);
  chunked.framing = Reply::Framing::chunked;
  table.files_row("chunked", "chunked", {{.name = "c.dll", .content = "x", .limit = 1000}});
  server.on(fmt::format("{}/chunked/c.dll", test::kRuntimeHost), chunked);

  auto announced = install("announced");
  ASSERT_FALSE(announced);
  EXPECT_EQ(announced.error().text(), "a.dll exceeds the download size limit");
  // Refused on the announced length: not even the first progress report went out.
  EXPECT_TRUE(progress().empty());

  auto stopped = install("chunked");
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text(), "c.dll exceeds the download size limit");
  for (const auto& p : progress()) EXPECT_LE(p["bytes"].get<std::uint64_t>(), 1000u);
  EXPECT_TRUE(leftovers().empty());
  EXPECT_FALSE(fs::exists(core / "announced"));
  EXPECT_FALSE(fs::exists(core / "chunked"));
}

TEST_F(Install, OnlyHttpsIsFollowed) {
  table.files_row("dlss", "dlss", {{.name = "a.dll", .content = "a"}});
  server.on(fmt::format("{}/dlss/a.dll", test::kRuntimeHost),
            Reply::redirect(fmt::format("http://{}/plain/a.dll", test::kRuntimeHost)));
  auto r = install("dlss");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("Refusing a redirect to an address that is not HTTPS"), std::string::npos)
      << r.error().text();
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(Install, APackageThisBuildHasNoDataForFailsBeforeAnyRequestOrIsSkippedQuietly) {
  table.files_row("dlss", "dlss", {{.name = "nvngx_dlss.dll", .content = "a", .sha256 = std::string(kNotSet)}});
  auto& unaddressed = table.files_row("fsr", "fsr", {{.name = "f.dll", .content = "f"}});
  unaddressed.source = FilesSource{.base = kNotSet};
  auto zip = test::zip_bytes({{"x.dll", "x"}});
  table.archive_row("xess", "xess", {{.name = "x.dll", .content = "x", .path = "x.dll"}}, std::string(kNotSet));

  EXPECT_EQ(install("dlss").error().text(), "This build has no pinned digest for nvngx_dlss.dll");
  EXPECT_EQ(install("fsr").error().text(), "This build has no download address for Package fsr");
  EXPECT_EQ(install("xess").error().text(), "This build has no pinned digest for xess.zip");
  EXPECT_TRUE(install());
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_FALSE(fs::exists(core / "dlss"));
  EXPECT_TRUE(progress().empty());
}

TEST_F(Install, ProgressGoesOutAtTheStartAtMostEvery100msAndAtTheEnd) {
  const std::string body(300'000, 'p');
  table.files_row("dlss", "dlss", {{.name = "a.dll", .content = body}});
  server.on(fmt::format("{}/dlss/a.dll", test::kRuntimeHost), Reply::paced(std::string(100'000, 'p'), 3, 20ms));
  auto t = std::chrono::steady_clock::time_point{};
  now = [&] { return t; };  // a clock that does not move: only the two ends are reported

  ASSERT_TRUE(install("dlss"));
  using J = nlohmann::ordered_json;
  auto events = progress();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (J{{"id", "dlss"}, {"message", "a.dll"}, {"bytes", 0}, {"total", 300'000}}));
  EXPECT_EQ(events[1], (J{{"id", "dlss"}, {"message", "a.dll"}, {"bytes", 300'000}, {"total", 300'000}}));
  EXPECT_EQ(events[2], (J{{"id", "dlss"}, {"message", "Installing verified files"}, {"bytes", 0}, {"total", nullptr}}));

  // A clock that moves 100 ms between reads reports each piece as it lands.
  fs::remove(core / "dlss/a.dll");
  sink = std::make_shared<test::RecordingSink>();
  app = App{sink};
  now = [&] { return t += 50ms; };
  ASSERT_TRUE(install("dlss"));
  events = progress();
  ASSERT_GE(events.size(), 4u);
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_LE(events[i - 1]["bytes"].get<std::uint64_t>(), events[i]["bytes"].get<std::uint64_t>());
  }
  EXPECT_EQ(events[events.size() - 2]["bytes"], 300'000);
  EXPECT_LT(events[1]["bytes"].get<std::uint64_t>(), 300'000u);  // a report while it arrived
}

TEST_F(Install, AnArchiveReportsItsDownloadThenItsCheck) {
  auto zip = test::zip_bytes({{"m.dll", "m"}});
  table.archive_row("mfg", "mfg", {{.name = "m.dll", .content = "m", .path = "m.dll"}}, std::nullopt);
  serve_archive("mfg", zip);
  ASSERT_TRUE(install("mfg"));
  std::vector<std::string> messages;
  for (const auto& p : progress()) messages.push_back(p["message"]);
  EXPECT_EQ(messages, (std::vector<std::string>{"Downloading official archive", "Downloading official archive",
                                                "Verifying archive files"}));
  EXPECT_EQ(progress()[0]["total"], zip.size());
}

class SignedInstall : public Install {
 protected:
  void SetUp() override {
    if (!test::TestSigner::available()) GTEST_SKIP() << "openssl and osslsigncode are needed";
  }
  std::string signed_by(std::string_view name) {
    test::write_pe(dir / "plain.dll", "latewarp");
    EXPECT_TRUE(signer.sign(dir / "plain.dll", dir / "signed.dll", name));
    return test::read_text(dir / "signed.dll");
  }
  void latewarp_row(const std::string& bytes) {
    auto& row = table.files_row("dlss-latewarp", "dlss",
                                {{.name = "nvngx_latewarp.dll", .content = bytes, .size = bytes.size()},
                                 {.name = "readme.txt", .content = "unsigned text"}},
                                true);
    row.signer = "NVIDIA Corporation";
    serve("dlss-latewarp", "nvngx_latewarp.dll", bytes);
    serve("dlss-latewarp", "readme.txt", "unsigned text");
  }
  test::TestSigner signer{dir.path()};
};

TEST_F(SignedInstall, TheRightSignerIsPlacedAndAnyOtherPlacesNothing) {
  dir.write("core/dlss/nvngx_dlss.dll", "the dlss row's file");
  latewarp_row(signed_by("Contoso Tools Ltd"));
  auto r = install("dlss-latewarp");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Signature check failed for nvngx_latewarp.dll: signed by Contoso Tools Ltd, not NVIDIA Corporation");
  EXPECT_FALSE(fs::exists(core / "dlss/nvngx_latewarp.dll"));
  EXPECT_FALSE(fs::exists(core / "dlss/readme.txt"));
  EXPECT_TRUE(leftovers().empty());

  test::FixtureTable fresh;
  table = std::move(fresh);
  latewarp_row(signed_by("NVIDIA Corporation"));
  ASSERT_TRUE(install("dlss-latewarp")) << install("dlss-latewarp").error().text();
  EXPECT_EQ(status("dlss-latewarp"), RuntimeStatus::verified);
}

TEST_F(SignedInstall, AnUnsignedLibraryFailsWithTheTrustCode) {
  test::write_pe(dir / "plain.dll", "unsigned");
  latewarp_row(test::read_text(dir / "plain.dll"));
  auto r = install("dlss-latewarp");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Checking the signature of nvngx_latewarp.dll: the file has no valid Authenticode "
                              "signature (WinVerifyTrust 0x800B0100)");
}

}  // namespace
}  // namespace velmo::runtimes

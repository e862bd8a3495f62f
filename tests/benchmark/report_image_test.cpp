#include "benchmark/report_image.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/bridge.hpp"
#include "support/temp_dir.hpp"

namespace velmo::benchmark {
namespace {

using namespace std::chrono_literals;

// Stands in for the window's save dialog: answers what the test chose and counts its showings.
struct FakeSaveDialog : SaveDialog {
  std::optional<std::string> answer;
  int shown = 0;
  SaveDialogRequest last;
  std::optional<std::string> ask(const SaveDialogRequest& request) override {
    ++shown;
    last = request;
    return answer;
  }
};

std::vector<std::uint8_t> png_of(std::size_t size, std::uint8_t fill = 7) {
  std::vector<std::uint8_t> bytes(size, fill);
  const std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::copy(signature, signature + std::min<std::size_t>(size, 8), bytes.begin());
  return bytes;
}

struct SaveHarness {
  test::TempDir dir;
  std::shared_ptr<FakeSaveDialog> dialog = std::make_shared<FakeSaveDialog>();
  Bridge bridge{Launcher::create(dir.path()), App{nullptr, dialog}};

  Reply save(Json png) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    bridge.dispatch("save_benchmark_report", Json{{"png", std::move(png)}}, nullptr,
                    [promise](Reply r) { promise->set_value(std::move(r)); });
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
    bridge.wait_idle();
    return future.get();
  }
  Reply save(const std::vector<std::uint8_t>& png) { return save(Json(png)); }
};

TEST(SaveReport, ImagesOutsideTheBoundsAreRefusedBeforeAnyDialog) {
  SaveHarness h;
  h.dialog->answer = (h.dir / "out.png").string();
  auto jpeg = png_of(100);
  jpeg[0] = 0xFF;
  auto truncated_signature = png_of(8);
  truncated_signature[7] = 0x0B;
  for (const auto& bytes : {png_of(7), png_of(kMaxReportImageBytes + 1), jpeg, truncated_signature,
                            std::vector<std::uint8_t>{}}) {
    auto r = h.save(bytes);
    ASSERT_FALSE(r) << bytes.size();
    EXPECT_EQ(r.error(), "Invalid benchmark report image");
  }
  // Byte values are the bridge's to refuse; here it matters that no dialog comes of them.
  for (Json bad : {Json::array({137, 80, 256}), Json("iVBOR")}) {
    auto r = h.save(bad);
    ASSERT_FALSE(r) << bad.dump();
    EXPECT_TRUE(r.error().starts_with("invalid args `png` for command `save_benchmark_report`")) << r.error();
  }
  EXPECT_EQ(h.dialog->shown, 0);
  EXPECT_FALSE(std::filesystem::exists(h.dir / "out.png"));
}

TEST(SaveReport, TheChosenFileGetsTheBytesAndACancelWritesNothing) {
  SaveHarness h;
  const auto target = h.dir / "reports/velmo.png";
  std::filesystem::create_directories(target.parent_path());
  h.dir.write("reports/velmo.png", "an older, longer report that must be replaced whole");

  h.dialog->answer = target.string();
  auto smallest = h.save(png_of(8));
  ASSERT_TRUE(smallest) << smallest.error();
  EXPECT_EQ(*smallest, Json(true));
  EXPECT_EQ(h.dialog->last.filter_name, "PNG");
  EXPECT_EQ(h.dialog->last.extensions, std::vector<std::string>{"png"});
  EXPECT_EQ(h.dialog->last.suggested_name, "velmo-nevrel-benchmark.png");
  EXPECT_EQ(test::read_text(target), std::string("\x89PNG\r\n\x1A\n"));

  const auto largest = png_of(kMaxReportImageBytes, 0xAB);
  h.dialog->answer = "file://" + (h.dir / "reports/big%20one.png").string();
  auto big = h.save(largest);
  ASSERT_TRUE(big) << big.error();
  EXPECT_EQ(std::filesystem::file_size(h.dir / "reports/big one.png"), kMaxReportImageBytes);

  h.dialog->answer.reset();
  auto cancelled = h.save(png_of(64));
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*cancelled, Json(false));
  EXPECT_EQ(test::read_text(target).size(), 8u);
  EXPECT_EQ(h.dialog->shown, 3);
}

TEST(SaveReport, AnUnusableAnswerOrAFailedWriteIsTheError) {
  SaveHarness h;
  for (std::string url : {"file://server/share/a.png", "file:relative.png", "file:///a%2.png", "file:///a%00.png"}) {
    h.dialog->answer = url;
    auto r = h.save(png_of(16));
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error(), "URL is not a valid path") << url;
  }
  // A folder of that name cannot be replaced by the file.
  std::filesystem::create_directories(h.dir / "taken.png/inside");
  h.dialog->answer = (h.dir / "taken.png").string();
  auto r = h.save(png_of(16));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("taken.png"), std::string::npos) << r.error();
  EXPECT_TRUE(std::filesystem::is_directory(h.dir / "taken.png/inside"));
}

TEST(SaveReport, AWindowWithoutADialogSaysSo) {
  EXPECT_FALSE(save_report_png(App{}, png_of(8)));
  EXPECT_EQ(path_from_dialog_answer("file://localhost/tmp/x%C3%A9.png").value(), "/tmp/x\xC3\xA9.png");
  EXPECT_EQ(path_from_dialog_answer("/tmp/a%20b.png").value(), "/tmp/a%20b.png");
}

}  // namespace
}  // namespace velmo::benchmark

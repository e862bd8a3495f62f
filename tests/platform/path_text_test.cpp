#include "platform/path_text.hpp"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

namespace fs = std::filesystem;

// Latin, Cyrillic and a character beyond the Basic Multilingual Plane.
const std::vector<std::string> kNames = {"Jos\u00e9", "\u0417\u0435\u0440\u0430\u0442 VI",
                                         "\U0001F3AE saves"};

TEST(PathText, NamesReachTheDiskAsWrittenAndComeBackTheSame) {
  test::TempDir dir;
  for (const auto& name : kNames) {
    const fs::path folder = dir.path() / utf8_path(name);
    EXPECT_EQ(path_text(folder.filename()), name);
    ASSERT_TRUE(fs::create_directories(folder)) << name;
    std::ofstream(utf8_path(path_text(folder) + "/taverin.exe")) << "exe";
  }
  // What the system lists is what was asked for: no name went through a code page.
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    listed.push_back(path_text(entry.path().filename()));
    EXPECT_TRUE(fs::is_regular_file(entry.path() / "taverin.exe")) << listed.back();
  }
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected = kNames;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST(PathText, BrokenTextNeverThrows) {
#ifdef _WIN32
  EXPECT_EQ(utf8_path("C:\\Users\\Jos\u00e9").native(), L"C:\\Users\\Jos\u00e9");
  // A cut sequence and a lone surrogate become U+FFFD, where the library would throw.
  EXPECT_EQ(utf8_path("a\xC3(").native(), L"a\uFFFD(");
  EXPECT_EQ(path_text(fs::path(std::wstring{L'a', wchar_t(0xD800)})), "a\uFFFD");
#else
  // Names are bytes: whatever the text holds is the name.
  EXPECT_EQ(utf8_path("a\xC3(").native(), "a\xC3(");
  EXPECT_EQ(path_text(fs::path("a\xC3(")), "a\xC3(");
#endif
}

}  // namespace
}  // namespace velmo::platform

/*
 * Checks the launcher's Windows path rules as plain string work: which forms are absolute, which
 * drive a path names and how two parts join. No case creates or opens a path.
 */
#include "main/windows_paths.hpp"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(WindowsPaths, FixedDataFolderJoinsItsFolderWithABackslash) {
  EXPECT_EQ(fixed_data_folder(), R"(F:/UserData\taverin-launcher)");
}

TEST(WindowsPaths, AbsoluteFormsAndTheTwoRelativeOnes) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // A drive needs a separator after its colon, and a network path needs a share after its server.
  // "C:Games" and "\Games" still depend on the current folder or drive, so they count as relative.
  const Case cases[] = {
      {R"(C:\Games)", true},       {"C:/Games", true},         {R"(c:\)", true},
      {R"(\\server\share\x)", true}, {"//server/share", true}, {R"(\\?\C:\x)", true},
      {R"(\\.\x)", true},          {R"(\Games)", false},       {"C:Games", false},
      {"C:", false},               {"Games", false},           {"", false},
      {R"(\\server)", false},      {R"(\\server\)", false},    {R"(\\?\)", false},
      {R"(1:\x)", false},          {R"(tools\taverin.exe)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_windows_absolute(c.path), c.absolute) << c.path;
}

TEST(WindowsPaths, DriveLetterAndRoot) {
  EXPECT_EQ(windows_drive_letter(R"(d:\Games)"), 'D');
  EXPECT_EQ(windows_drive_letter("C:"), 'C');
  EXPECT_EQ(windows_drive_letter(R"(\\server\share)"), std::nullopt);
  EXPECT_EQ(windows_drive_letter("Games:x"), std::nullopt);
  EXPECT_EQ(windows_drive_root(0), R"(A:\)");
  EXPECT_EQ(windows_drive_root(25), R"(Z:\)");
  // Indexes 0 to 25 stand for A to Z; one past that gives an empty root.
  EXPECT_EQ(windows_drive_root(26), "");
}

TEST(WindowsPaths, JoinAddsOneBackslashOnlyWhereNeeded) {
  EXPECT_EQ(windows_join(R"(C:\)", "Velmo"), R"(C:\Velmo)");
  EXPECT_EQ(windows_join(R"(D:\Games)", "Velmo"), R"(D:\Games\Velmo)");
  // A forward slash already separates, so no backslash is added and the slash is kept.
  EXPECT_EQ(windows_join("D:/Games/", "Velmo"), "D:/Games/Velmo");
  EXPECT_EQ(windows_join("", "Velmo"), "Velmo");
}

}  // namespace
}  // namespace velmo

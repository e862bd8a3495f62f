/*
 * Checks the path text helpers: normalising a path for comparison, telling whether two paths are
 * equal or one lies within the other, and splitting and joining names. The rules passed in carry a
 * style and an optional function that returns an existing path's real name. Because both are
 * arguments, Windows and POSIX behaviour can be tested as plain text on any system. One test uses
 * the system's own rules and real links.
 */
#include "selfinstall/install_paths.hpp"

#include <map>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace velmo::selfinstall {
namespace {
namespace fs = std::filesystem;

// A file system of a few names: each existing path answers its own name on disk.
PathRules rules_with(PathStyle style, std::map<std::string, std::string> existing) {
  // The map is moved into the function, so the rules own their data and can be returned. A path is
  // found only under its exact spelling, and one that is not found counts as not existing.
  return {style, [existing = std::move(existing)](const std::string& p) -> std::optional<std::string> {
            auto it = existing.find(p);
            if (it == existing.end()) return std::nullopt;
            return it->second;
          }};
}

// The lookup comes before the folding, since its answers carry prefixes and capitals themselves:
// C:\Link becomes \\?\UNC\nas\share\Velmo and then \\nas\share\velmo. A drive root loses its
// separator and ends as "c:". Case is folded beyond ASCII, and an invalid byte becomes the
// replacement character U+FFFD.
TEST(NormalizedPath, WindowsStyleFoldsSeparatorsPrefixesTrailingSeparatorsAndCase) {
  PathRules rules = rules_with(PathStyle::windows, {{R"(C:\Users\PLAYER~1\Games)", R"(\\?\C:\Users\Player One\Games)"},
                                                    {R"(C:\Link)", R"(\\?\UNC\nas\share\Velmo)"}});
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"(C:\Velmo)", R"(c:\velmo)"},
      {"c:/velmo/x", R"(c:\velmo\x)"},
      {R"(C:\Velmo\\)", R"(c:\velmo)"},
      {R"(C:\)", "c:"},
      {R"(\\?\D:\Games)", R"(d:\games)"},
      {R"(\\?\UNC\Server\Share\X)", R"(\\server\share\x)"},
      {R"(\\Server\Share)", R"(\\server\share)"},
      {R"(C:\ÉCOLE\ΣΟΦΊΑ)", R"(c:\école\σοφία)"},
      {"C:\\Bad\xff", "c:\\bad\xef\xbf\xbd"},
      // Existing names are first turned into the system's own.
      {R"(C:\Users\PLAYER~1\Games)", R"(c:\users\player one\games)"},
      {R"(C:\Link)", R"(\\nas\share\velmo)"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalized_path(c.in, rules), c.out) << c.in;
}

// The root is the exception to dropping slashes, as nothing would be left of it. A backslash is an
// ordinary character in a POSIX name and stays.
TEST(NormalizedPath, PosixStyleKeepsCaseAndOnlyDropsTrailingSlashes) {
  PathRules rules = rules_with(PathStyle::posix, {{"/home/p/link", "/mnt/games"}});
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/home/p/Velmo", "/home/p/Velmo"},
      {"/home/p/Velmo//", "/home/p/Velmo"},
      {"/", "/"},
      {R"(/home/p/a\b)", R"(/home/p/a\b)"},
      {"/home/p/link", "/mnt/games"},
      {"/home/p/bad\xff", "/home/p/bad\xef\xbf\xbd"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalized_path(c.in, rules), c.out) << c.in;
}

// A folder counts as within itself, so equal paths give true for both. The match has to end at a
// separator: Velmo2 is not within Velmo although the text begins the same. An empty path is
// neither the same as nor within anything, not even another empty one.
TEST(NormalizedPath, SameAndWithinInBothStyles) {
  PathRules win{PathStyle::windows, {}}, posix{PathStyle::posix, {}};
  struct Case {
    const PathRules* rules;
    const char* a;
    const char* b;
    bool same, within;
  } cases[] = {
      {&win, R"(C:\Velmo2)", R"(C:\Velmo)", false, false},
      {&win, "c:/velmo/x", R"(C:\Velmo\)", false, true},
      {&win, R"(C:\VELMO)", "c:/velmo/", true, true},
      {&win, R"(D:\Games)", R"(D:\)", false, true},
      {&win, R"(\\?\C:\Velmo\x)", R"(C:\Velmo)", false, true},
      {&win, "", R"(C:\)", false, false},
      {&win, R"(C:\)", "", false, false},
      {&posix, "/home/p/Velmo", "/home/p/velmo", false, false},
      {&posix, "/home/p/Velmo2", "/home/p/Velmo", false, false},
      {&posix, "/home/p/Velmo/x", "/home/p/Velmo/", false, true},
      {&posix, "/home/p", "/", false, true},
      {&posix, "/", "/", true, true},
      {&posix, "", "", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_normalized_path(c.a, c.b, *c.rules), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(within_normalized_path(c.a, c.b, *c.rules), c.within) << c.a << " | " << c.b;
  }
}

#ifndef _WIN32
// Wine cannot make the link; the Windows rules of existing names are the text cases above.
TEST(NormalizedPath, TheSystemsOwnRulesSeeThroughLinksToExistingFolders) {
  test::TempDir dir;
  fs::create_directories(dir / "real/inner");
  fs::create_directory_symlink(dir / "real", dir / "link");
  EXPECT_TRUE(same_normalized_path(dir / "link", dir / "real/"));
  // Both sides exist, so the link is resolved first and the paths meet at real/inner.
  EXPECT_TRUE(within_normalized_path(dir / "link/inner", dir / "real"));
  // What does not exist is compared as written.
  EXPECT_FALSE(within_normalized_path(dir / "link/not-yet", dir / "real"));
  EXPECT_TRUE(within_normalized_path(dir / "real/not-yet", dir / "real"));
}
#endif

// The parent of an entry directly under a root keeps the separator, as in C:\, because a bare "C:"
// means the current folder of that drive. A network share counts as a root in the same way. A root
// itself has neither parent nor name, and both come back empty.
TEST(PathText, ParentsNamesAndJoinsOfBothStyles) {
  struct Case {
    PathStyle style;
    const char* path;
    const char* parent;
    const char* last;
  } cases[] = {
      {PathStyle::windows, R"(C:\Velmo\velmo-launcher.exe)", R"(C:\Velmo)", "velmo-launcher.exe"},
      {PathStyle::windows, R"(C:\velmo-launcher.exe)", R"(C:\)", "velmo-launcher.exe"},
      {PathStyle::windows, R"(D:\Games\VELMO\)", R"(D:\Games)", "VELMO"},
      {PathStyle::windows, R"(\\server\share\x)", R"(\\server\share\)", "x"},
      {PathStyle::windows, R"(\\?\C:\x)", R"(\\?\C:\)", "x"},
      {PathStyle::windows, R"(C:\)", "", ""},
      {PathStyle::windows, "launcher.exe", "", "launcher.exe"},
      {PathStyle::posix, "/opt/velmo/velmo-launcher.exe", "/opt/velmo", "velmo-launcher.exe"},
      {PathStyle::posix, "/velmo-launcher.exe", "/", "velmo-launcher.exe"},
      {PathStyle::posix, "/home/p/Velmo/", "/home/p", "Velmo"},
      {PathStyle::posix, "/", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parent_text(c.path, c.style), c.parent) << c.path;
    EXPECT_EQ(last_name_text(c.path, c.style), c.last) << c.path;
  }
  // A root already ends in a separator, so joining must not add a second one.
  EXPECT_EQ(join_text(R"(C:\)", "Velmo", PathStyle::windows), R"(C:\Velmo)");
  // The added separator is the style's own, and the slashes already in the path are left as they
  // were.
  EXPECT_EQ(join_text("D:/Games", "Velmo", PathStyle::windows), R"(D:/Games\Velmo)");
  EXPECT_EQ(join_text("/", "Velmo", PathStyle::posix), "/Velmo");
  // Both separators split, the trailing one gives no empty name, and the drive counts as a name.
  // Whole names with their spaces intact are what a check by folder name needs.
  EXPECT_EQ(path_names(R"(D:\OneDrive - Work/x\)", PathStyle::windows),
            (std::vector<std::string>{"D:", "OneDrive - Work", "x"}));
}

}  // namespace
}  // namespace velmo::selfinstall

/*
 * Checks the desktop entries written for the launcher by reading them back as a desktop would. An
 * entry passes through two readers in a fixed order: read_entry undoes the escapes of the file
 * format, then exec_arguments undoes the quoting and field codes of the Exec value, and the result
 * must be exactly the program's path. Most tests hand write_shortcuts the places of a temporary
 * Fixture. The last two call create_shortcuts, which finds the places itself, so they first point
 * the user's environment variables at a temporary folder.
 */
#include "selfinstall/shortcuts.hpp"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "process/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace velmo::selfinstall {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

// The keys of a desktop entry's main group, with the string escapes undone.
std::map<std::string, std::string> read_entry(const fs::path& file) {
  // A key given twice keeps its last value. A file that cannot be opened gives an empty map, and
  // looking up a key in it gives an empty string, so the comparison fails.
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  std::string line;
  bool in_main = false;
  while (std::getline(in, line)) {
    if (line.starts_with('[')) {
      // Each group header switches the reading on or off, so keys of other groups are left out.
      in_main = line == "[Desktop Entry]";
      continue;
    }
    // Only the first "=" divides the line; later ones belong to the value.
    auto eq = line.find('=');
    if (!in_main || eq == std::string::npos) continue;
    std::string value;
    for (size_t i = eq + 1; i < line.size(); ++i) {
      // A backslash at the very end of a line has nothing to escape and is kept.
      if (line[i] != '\\' || i + 1 == line.size()) {
        value += line[i];
        continue;
      }
      char n = line[++i];
      // Any other escaped character stands for itself, which also turns a doubled backslash into
      // one. A backslash in a path thus takes four in the file: two are left here, and one after
      // exec_arguments.
      value += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    }
    keys[line.substr(0, eq)] = value;
  }
  return keys;
}

// The arguments of an Exec value as a desktop reads them: quoting, then field codes. A field
// code other than %% is an argument nobody asked for.
std::vector<std::string> exec_arguments(const std::string& exec) {
  std::vector<std::string> args;
  std::string arg;
  // The second flag records that an argument has begun. So "" counts as an empty argument, while
  // several blanks in a row add none.
  bool quoted = false, any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (quoted) {
      // Inside quotes a backslash escapes only these four characters; before any other it is an
      // ordinary character.
      if (c == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
        arg += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        arg += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ') {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(arg);
  // Field codes are read after the quotes are gone, so quoting does not protect a percent sign:
  // "100%%" gives "100%", and "%f" gives "<field code>f", which matches no path expected here.
  for (std::string& a : args) {
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != '%') {
        out += a[i];
      } else if (i + 1 < a.size() && a[i + 1] == '%') {
        out += '%';
        ++i;
      } else {
        out += "<field code>";
      }
    }
    a = out;
  }
  return args;
}

// The desktop folder is made but the menu folder is not, so writing the entries has to create it.
// The program's folder has a blank in its name, so even the plain tests need quoting.
struct Fixture {
  TempDir dir;
  fs::path exe = dir.write("Velmo Launcher/velmo", "program");
  fs::path desktop = dir / "Desktop";
  fs::path menu = dir / "data/applications";
  // Built anew on each call, so a test may change exe first and have its new path used.
  ShortcutPlaces places() const { return {exe, desktop, menu}; }
  Fixture() { fs::create_directories(desktop); }
};

TEST(Shortcuts, WritesBothEntriesMakingTheMenuFolderAndReplacesThemOnASecondRun) {
  Fixture f;
  ASSERT_FALSE(fs::exists(f.menu));
  auto first = write_shortcuts(f.places());
  ASSERT_TRUE(first) << first.error().text();
  const std::vector<fs::path> expected = {f.desktop / "Velmo.desktop", f.menu / "Velmo.desktop"};
  // The order counts: the desktop entry comes first, then the one in the menu.
  EXPECT_EQ(first->links, expected);
  EXPECT_FALSE(first->missing_desktop);
  for (const fs::path& link : expected) {
    auto keys = read_entry(link);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Velmo");
    EXPECT_EQ(exec_arguments(keys["Exec"]), std::vector<std::string>{f.exe.string()});
    EXPECT_EQ(keys["Path"], f.exe.parent_path().string());
    EXPECT_EQ(keys["Icon"], f.exe.string());
  }

  // The text holds no key at all, so finding a Type after the second run proves that the old
  // content was replaced.
  for (const fs::path& link : expected) std::ofstream(link) << "stale";
  auto second = write_shortcuts(f.places());
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(second->links, expected);
  for (const fs::path& link : expected) EXPECT_EQ(read_entry(link)["Type"], "Application");
}

TEST(Shortcuts, WithoutADesktopFolderTheMenuEntryIsStillWrittenAndTheDesktopNamed) {
  Fixture f;
  fs::remove(f.desktop);
  auto r = write_shortcuts(f.places());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->links, std::vector<fs::path>{f.menu / "Velmo.desktop"});
  EXPECT_EQ(r->missing_desktop, f.desktop);
  EXPECT_FALSE(fs::exists(f.desktop)) << "a Desktop the system lacks is never made";
  EXPECT_EQ(read_entry(f.menu / "Velmo.desktop")["Type"], "Application");

  auto unnamed = write_shortcuts({f.exe, std::nullopt, f.menu});
  ASSERT_TRUE(unnamed) << unnamed.error().text();
  // With no desktop known the answer holds an empty path, which differs from the absent value that
  // means no desktop was missing.
  EXPECT_EQ(unnamed->missing_desktop, fs::path());
}

TEST(Shortcuts, AnOldEntryThatCannotBeRemovedStopsWithItsName) {
  Fixture f;
  // A folder with something in it is not removed by a plain remove, so the old entry cannot be
  // cleared away.
  f.dir.write("Desktop/Velmo.desktop/kept", "x");  // a folder in the way, with a file in it
  auto r = write_shortcuts(f.places());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with(fmt::format("Replacing {}: ", (f.desktop / "Velmo.desktop").string())))
      << r.error().text();
  // The desktop entry is dealt with first, and its failure ends the run before the menu is
  // touched.
  EXPECT_FALSE(fs::exists(f.menu / "Velmo.desktop"));
}

// The desktop's own checker of entries: its report, which ends with its exit code.
std::string validation_of(const fs::path& entry) {
  // The path goes in as the argument $1, not as part of the command, so its quotes and dollars
  // mean nothing to the shell; the "sh" before it fills $0. Messages and exit code end up in one
  // text, so "exit 0\n" means valid and without a single warning.
  auto out = platform::run_capture("/bin/sh", {"-c", "desktop-file-validate \"$1\" 2>&1; echo \"exit $?\"", "sh",
                                               entry.string()});
  return out ? *out : "desktop-file-validate could not start";
}

TEST(Shortcuts, AnEntryForAPathOfBlanksQuotesDollarsAndPercentsIsValidAndStartsThatPath) {
  Fixture f;
  f.exe = f.dir.write("Player's \"Games\" $HOME 100%/velmo `x` \\ run", "program");
  auto written = write_shortcuts(f.places());
  ASSERT_TRUE(written) << written.error().text();
  for (const fs::path& link : written->links) {
    EXPECT_EQ(validation_of(link), "exit 0\n") << link;
    auto keys = read_entry(link);
    EXPECT_EQ(exec_arguments(keys["Exec"]), std::vector<std::string>{f.exe.string()}) << keys["Exec"];
    EXPECT_EQ(keys["Path"], f.exe.parent_path().string());
    EXPECT_EQ(keys["Icon"], f.exe.string());
  }
  // Nothing but the two entries is left in their folders.
  for (const fs::path& folder : {f.desktop, f.menu}) {
    // Counts what each folder holds: a temporary file left over from the writing would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << folder;
  }
}

TEST(Shortcuts, APathWithALineBreakIsRefusedBeforeAnythingIsWritten) {
  Fixture f;
  f.exe = f.dir.write("two\nlines/velmo", "program");
  auto r = write_shortcuts(f.places());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), fmt::format("A shortcut cannot start {}: its path holds a line break", f.exe.string()));
  // The path is checked first of all: the desktop stays empty and the menu folder is not even
  // made.
  EXPECT_TRUE(fs::is_empty(f.desktop));
  EXPECT_FALSE(fs::exists(f.menu));
}

TEST(Shortcuts, TheExecLineStartsExactlyThePathWhateverItHolds) {
  // One special character or field code at a time, so a failure names its cause; the fixture is
  // new for each.
  const char* names[] = {"with blank", "quote\"d", "100%", "cost$HOME", "back\\slash", "tick`s", "%f"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Fixture f;
    f.exe = f.dir.write(std::string(name) + "/velmo run", "program");
    ASSERT_TRUE(write_shortcuts(f.places()));
    auto keys = read_entry(f.desktop / "Velmo.desktop");
    EXPECT_EQ(exec_arguments(keys["Exec"]), std::vector<std::string>{f.exe.string()}) << keys["Exec"];
    EXPECT_EQ(keys["Path"], f.exe.parent_path().string());
  }
}

TEST(Shortcuts, TheCommandUsesTheUsersFoldersAndTheRunningProgram) {
  TempDir dir;
  fs::create_directories(dir / "home/Desktop");
  fs::create_directories(dir / "config");
  // The three variables lead every lookup into the temporary folder, so the user's own entries are
  // not touched. The config folder is empty, so the desktop is taken to be "Desktop" in the home.
  test::ScopedEnv home("HOME", (dir / "home").string()), data("XDG_DATA_HOME", (dir / "data").string()),
      config("XDG_CONFIG_HOME", (dir / "config").string());
  auto answer = create_shortcuts();
  ASSERT_TRUE(answer) << answer.error().text();
  const auto desktop_link = dir / "home/Desktop/Velmo.desktop", menu_link = dir / "data/applications/Velmo.desktop";
  // Comparing the text checks the order of the keys as well, and that missingDesktop is written as
  // null instead of being left out.
  EXPECT_EQ(answer->dump(), (nlohmann::ordered_json{{"links", {desktop_link.string(), menu_link.string()}},
                                                    {"missingDesktop", nullptr}})
                               .dump());
  // The running program is this test itself, so that is what the entry must start.
  EXPECT_EQ(exec_arguments(read_entry(menu_link)["Exec"]),
            std::vector<std::string>{fs::canonical("/proc/self/exe").string()});
}

TEST(Shortcuts, TheCommandTakesTheDesktopFromTheUsersFoldersAndLeavesOutOneThatIsNotThere) {
  TempDir dir;
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "home/Schreibtisch");
  // The file names the desktop by way of $HOME, which has to be replaced by the home set below.
  std::ofstream(dir / "config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  test::ScopedEnv home("HOME", (dir / "home").string()), data("XDG_DATA_HOME", (dir / "data").string()),
      config("XDG_CONFIG_HOME", (dir / "config").string());
  auto named = create_shortcuts();
  ASSERT_TRUE(named) << named.error().text();
  EXPECT_EQ((*named)["links"][0], (dir / "home/Schreibtisch/Velmo.desktop").string());

  fs::remove_all(dir / "home/Schreibtisch");
  auto without = create_shortcuts();
  ASSERT_TRUE(without) << without.error().text();
  // The folder is still configured but gone: the menu entry is written all the same, and the
  // missing folder is named by its full path.
  EXPECT_EQ(without->dump(), (nlohmann::ordered_json{{"links", {(dir / "data/applications/Velmo.desktop").string()}},
                                                     {"missingDesktop", (dir / "home/Schreibtisch").string()}})
                                 .dump());
}

}  // namespace
}  // namespace velmo::selfinstall

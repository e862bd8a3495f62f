/*
 * Writes a shortcut with write_shell_link and checks it through the shell's own COM interfaces.
 * The test lays out a folder in the temp directory, then writes and reads the link twice at one
 * path. Both the write and the read run on short-lived threads that are joined before their
 * results are used.
 */
#include "platform/shell_link.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace velmo::platform {
namespace {
namespace fs = std::filesystem;

struct ReadBack {
  std::wstring target, folder, icon;
  // Starts at a value the test rejects, so a failed read cannot pass for icon 0.
  int icon_index = -1;
};

// What the shell itself reads from a link file.
ReadBack read_link(const fs::path& link) {
  ReadBack out;
  // COM is initialised per thread: a fresh one gets its apartment whatever mode the test's thread
  // is in.
  std::thread([&] {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
    IShellLinkW* shell_link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shell_link))) &&
        SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(link.wstring().c_str(), STGM_READ))) {
      wchar_t text[MAX_PATH] = {};
      if (SUCCEEDED(shell_link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) out.target = text;
      if (SUCCEEDED(shell_link->GetWorkingDirectory(text, MAX_PATH))) out.folder = text;
      if (SUCCEEDED(shell_link->GetIconLocation(text, MAX_PATH, &out.icon_index))) out.icon = text;
    }
    // The interfaces must be released before CoUninitialize, which may unload the server behind
    // them.
    if (file) file->Release();
    if (shell_link) shell_link->Release();
    CoUninitialize();
  }).join();
  return out;
}

TEST(ShellLink, TheShellReadsBackTargetFolderAndIconAndASecondWriteReplacesTheLink) {
  // Plain letters: Wine keeps a link's target in the ANSI code page, where Windows keeps Unicode.
  const fs::path dir = fs::temp_directory_path() / L"velmo shell link test";
  fs::remove_all(dir);
  fs::create_directories(dir / "Velmo Launcher");
  const fs::path exe = dir / "Velmo Launcher" / "velmo-launcher.exe";
  std::ofstream(exe) << "MZ";
  const fs::path link = dir / shortcut_file_name("Velmo");
  EXPECT_EQ(link.filename(), fs::path("Velmo.lnk"));

  // The second round finds the link already there, so it checks replacement.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    FileError e;
    std::thread([&] { e = write_shell_link(link, exe, exe.parent_path(), exe); }).join();
    ASSERT_FALSE(e) << e.message;
    ReadBack back = read_link(link);
    EXPECT_EQ(fs::path(back.target), exe);
    EXPECT_EQ(fs::path(back.folder), exe.parent_path());
    EXPECT_EQ(fs::path(back.icon), exe);
    EXPECT_EQ(back.icon_index, 0);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmo::platform

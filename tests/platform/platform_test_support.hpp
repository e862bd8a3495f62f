// What the platform tests share: the fake programs, a child's whole output, a variable changed
// for one test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "process/scoped_env.hpp"

namespace velmo::test {

#ifdef _WIN32
inline constexpr std::string_view kExeSuffix = ".exe";
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr std::string_view kExeSuffix = "";
inline constexpr char kPathListSeparator = ':';
#endif

inline std::filesystem::path fake_program(std::string_view name) {
  return std::filesystem::path(VELMO_FAKES_DIR) / (std::string(name) + std::string(kExeSuffix));
}

inline std::string utf8(const std::filesystem::path& p) {
  auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

inline std::filesystem::path from_utf8(std::string_view s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// Text-mode output on Windows ends its lines with CR LF.
inline std::string without_cr(std::string s) {
  std::erase(s, '\r');
  return s;
}

inline std::string read_all(platform::PipeReader& reader) {
  std::string out;
  std::byte buffer[4096];
  for (;;) {
    auto n = reader.read(buffer);
    if (n <= 0) break;
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  return without_cr(std::move(out));
}

// Reads until one whole line has come; the line without its end.
inline std::string read_line(platform::PipeReader& reader) {
  std::string line;
  std::byte c[1];
  while (reader.read(c) == 1) {
    if (static_cast<char>(c[0]) == '\n') break;
    if (static_cast<char>(c[0]) != '\r') line.push_back(static_cast<char>(c[0]));
  }
  return line;
}

inline platform::Child spawn_or_fail(const platform::ChildSpec& spec) {
  platform::Child child;
  int code = 0;
  std::string text;
  EXPECT_TRUE(platform::Child::spawn(spec, child, code, text)) << code << ": " << text;
  return child;
}

struct Finished {
  std::string out, err;
  platform::ExitStatus status;
};

// Runs a child (the fake one unless the ChildSpec names another) to its end. Output stays small, so reading one
// stream after the other cannot fill the other's pipe.
inline Finished run_child(platform::ChildSpec spec) {
  if (spec.program.empty()) spec.program = fake_program("fake_platform_child");
  platform::Child child = spawn_or_fail(spec);
  Finished f;
  platform::PipeReader out = child.take_stdout(), err = child.take_stderr();
  if (out.is_open()) f.out = read_all(out);
  if (err.is_open()) f.err = read_all(err);
  f.status = child.wait().value();
  return f;
}

inline Finished run_fake(std::vector<std::string> args) {
  platform::ChildSpec spec;
  spec.args = std::move(args);
  return run_child(std::move(spec));
}

}  // namespace velmo::test

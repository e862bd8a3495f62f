/*
 * Checks a report image, asks the player for a target and writes the bytes there.
 * save_benchmark_report checks the image before any dialog opens, and save_report_png then turns
 * the dialog's answer into a path and saves. A cancelled dialog is the answer false, not an error.
 */
#include "benchmark/report_image.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "benchmark/benchmark_commands.hpp"
#include "main/file_helpers.hpp"
#include "main/text.hpp"

namespace velmo::benchmark {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

// The size is tested first because std::equal reads eight bytes without checking the length.
bool is_report_image(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kPngSignature.size() && bytes.size() <= kMaxReportImageBytes &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

Result<std::string> path_from_dialog_answer(std::string_view answer) {
  constexpr std::string_view kScheme = "file://";
  if (!answer.starts_with(kScheme)) {
    // Other file: forms, such as "file:/a", are refused rather than taken for a relative path.
    if (answer.starts_with("file:")) return fail("URL is not a valid path");
    return std::string(answer);
  }
  std::string_view rest = answer.substr(kScheme.size());
  // Only this machine's files have a path: an empty host or localhost.
  if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
  if (!rest.starts_with('/')) return fail("URL is not a valid path");
  std::string path;
  // Decodes percent escapes byte by byte: in "/a%20b" the digits 2 and 0 give 32, a space, and the
  // result is "/a b". An escape cut short by the end is an error.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '?' || rest[i] == '#') return fail("URL is not a valid path");
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    auto high = i + 2 < rest.size() ? hex_digit(rest[i + 1]) : std::nullopt;
    auto low = i + 2 < rest.size() ? hex_digit(rest[i + 2]) : std::nullopt;
    if (!high || !low) return fail("URL is not a valid path");
    const char byte = static_cast<char>(*high * 16 + *low);
    // A zero byte would end the path early in system calls that take C strings.
    if (byte == '\0') return fail("URL is not a valid path");
    path += byte;
    i += 2;
  }
  return path;
}

Result<bool> save_report_png(const App& app, std::span<const std::uint8_t> bytes) {
  if (!app.save_dialog) return fail("This window cannot show a save dialog");
  auto answer = app.save_dialog->ask({"PNG", {"png"}, "velmo-nevrel-benchmark.png"});
  if (!answer) return false;
  auto path = path_from_dialog_answer(*answer);
  if (!path) return fail(path.error());
  if (auto written = write_file_atomically(utf8_path(*path), std::as_bytes(bytes)); !written) {
    return fail(written.error());
  }
  return true;
}

Result<bool> save_benchmark_report(const App& app, const std::vector<std::uint8_t>& png) {
  if (!is_report_image(png)) return fail("Invalid benchmark report image");
  return save_report_png(app, png);
}

}  // namespace velmo::benchmark

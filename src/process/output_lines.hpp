// The core's output cut into lines, whatever sizes its reads come in: a line split across two
// reads is one line, and bytes that are not UTF-8 are kept readable instead of dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class LineSplitter {
 public:
  // The lines that the bytes complete, each without its line end.
  std::vector<std::string> feed(std::string_view bytes);
  // At the end of the stream: the last line when it had no line feed.
  std::optional<std::string> finish();

 private:
  std::string partial_;
};

// One line as the launcher shows it: invalid UTF-8 replaced by U+FFFD, every CR and LF at its
// end removed.
std::string output_line_text(std::string_view bytes);

// The byte length of the Unicode white-space character that starts at `at`, or 0.
std::size_t white_space_at(std::string_view text, std::size_t at);
// The words of a line, separated by Unicode white space.
std::vector<std::string_view> line_words(std::string_view text);
// Decimal digits only, as written (no sign, no spaces), fitting 64 bits.
std::optional<std::uint64_t> decimal_digits(std::string_view text);

}  // namespace velmo

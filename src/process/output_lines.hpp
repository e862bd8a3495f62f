// The core's output cut into lines, whatever sizes its reads come in: a line split across two
// reads is one line, a line too long to hold is cut into pieces, and bytes that are not UTF-8
// are kept readable instead of dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The longest line kept whole, its line end not counted. A core that writes without line feeds
// would otherwise grow one line without end.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line = kMaxLineBytes) : max_(max_line) {}

  // The lines that the bytes complete, each without its line end; a longer line comes as pieces
  // of at most the cap, cut between characters.
  std::vector<std::string> feed(std::string_view bytes);
  // At the end of the stream: the last line when it had no line feed (in pieces when long).
  std::vector<std::string> finish();

 private:
  void cut_pieces(std::string_view text, std::size_t keep, std::vector<std::string>& lines);

  std::size_t max_;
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
// A finite number in decimal form only: an optional sign, digits with at most one point, an
// optional exponent. No "nan", "inf" or hexadecimal, which the system's readers would take.
std::optional<double> decimal_number(std::string_view text);

}  // namespace velmo

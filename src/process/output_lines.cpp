#include "process/output_lines.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "main/error.hpp"
#include "main/text.hpp"

namespace velmo {

namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where to cut a text of more than `max` bytes: before the character that would cross the cap,
// or at the cap itself when no character starts near it (bytes that are not UTF-8).
std::size_t cut_at(std::string_view text, std::size_t max) {
  for (std::size_t at = max; at > 0 && at + 4 > max; --at) {
    if (!continuation_byte(text[at])) return at;
  }
  return max;
}

std::string_view without_line_end(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  return bytes;
}

}  // namespace

std::string output_line_text(std::string_view bytes) { return to_valid_utf8(without_line_end(bytes)); }

// Pieces of the cap are cut off the front until at most `keep` bytes are left.
void LineSplitter::cut_pieces(std::string_view text, std::size_t keep,
                              std::vector<std::string>& lines) {
  std::size_t done = 0;
  while (text.size() - done > keep) {
    std::size_t n = cut_at(text.substr(done), max_);
    lines.push_back(to_valid_utf8(text.substr(done, n)));
    done += n;
  }
  partial_.assign(text.substr(done));
}

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (size_t nl; (nl = bytes.find('\n')) != std::string_view::npos;) {
    std::string_view line = bytes.substr(0, nl + 1);
    if (!partial_.empty()) {
      partial_.append(line);
      line = partial_;
    }
    line = without_line_end(line);
    if (line.size() <= max_) {
      // The common case: a whole line within one read, made once, straight from the read.
      lines.push_back(to_valid_utf8(line));
    } else {
      std::string held(line);
      cut_pieces(held, max_, lines);
      lines.push_back(to_valid_utf8(partial_));
    }
    partial_.clear();  // keeps its room for the next line split across reads
    bytes.remove_prefix(nl + 1);
  }
  partial_.append(bytes);
  // One byte over the cap is held back: it may be the CR of a line end still to come.
  if (partial_.size() > max_ + 1) {
    std::string held = std::move(partial_);
    cut_pieces(held, max_ + 1, lines);
  }
  return lines;
}

std::vector<std::string> LineSplitter::finish() {
  std::vector<std::string> lines;
  if (partial_.empty()) return lines;
  std::string held = std::move(partial_);
  cut_pieces(without_line_end(held), max_, lines);
  lines.push_back(to_valid_utf8(partial_));
  partial_.clear();
  return lines;
}

std::size_t white_space_at(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  unsigned c = b(0);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF) &&
      b(2) >= 0x80) {
    return 3;
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

std::vector<std::string_view> line_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::size_t n = white_space_at(s, i)) {
      i += n;
      continue;
    }
    std::size_t start = i;
    while (i < s.size() && white_space_at(s, i) == 0) ++i;
    out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::optional<std::uint64_t> decimal_digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> decimal_number(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // The reader takes no "+"; the form is already checked, so what it reads is the whole text.
  if (s.starts_with('+')) s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace velmo

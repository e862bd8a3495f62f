#include "process/output_lines.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Lines = std::vector<std::string>;

// Feeds the bytes in reads of `chunk` bytes, then ends the stream.
Lines split(LineSplitter& splitter, std::string_view bytes, std::size_t chunk) {
  Lines lines;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    for (auto& l : splitter.feed(bytes.substr(at, chunk))) lines.push_back(std::move(l));
  }
  for (auto& l : splitter.finish()) lines.push_back(std::move(l));
  return lines;
}

TEST(LineSplitter, ALineOverTheCapComesInPiecesCutBetweenCharacters) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"0123456789abcdefghij", {"01234567", "89abcdef", "ghij"}},  // no line feed at all
      {"0123456789abcdefghij\nnext\n", {"01234567", "89abcdef", "ghij", "next"}},
      // The euro sign would cross the cap: the piece ends before it.
      {"abcdefg\u20ACxyz\n", {"abcdefg", "\u20ACxyz"}},
      // A line of exactly the cap stays whole, its CR LF split across reads or not.
      {"01234567\r\n", {"01234567"}},
      {"01234567\r", {"01234567"}},
      {"012345678\r\n", {"01234567", "8"}},
      {"\n\n", {"", ""}},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {1u, 3u, 9u, 64u}) {
      LineSplitter splitter(8);
      EXPECT_EQ(split(splitter, c.bytes, chunk), c.lines) << c.bytes << " in reads of " << chunk;
    }
  }
}

TEST(LineSplitter, AnEndlessLineHoldsNoMoreThanTheCap) {
  LineSplitter splitter;
  const std::string block(8192, 'x');
  std::size_t bytes = 0, pieces = 0;
  for (int i = 0; i < 100; ++i) {  // 800 KiB, never a line feed
    for (const auto& piece : splitter.feed(block)) {
      EXPECT_EQ(piece.size(), kMaxLineBytes);
      bytes += piece.size();
      ++pieces;
    }
  }
  EXPECT_EQ(pieces, 12u);  // 800 KiB is twelve pieces and a rest, which waits for the end
  auto rest = splitter.finish();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(bytes + rest[0].size(), 100u * 8192);
}

TEST(DecimalNumber, DecimalFormsOnly) {
  const std::vector<std::pair<std::string_view, std::optional<double>>> cases = {
      {"850", 850.0},     {"85.5", 85.5},    {"+2", 2.0},      {"-2.5", -2.5},
      {".5", 0.5},        {"5.", 5.0},       {"1e3", 1000.0},  {"1.5E-3", 0.0015},
      {"-2e+2", -200.0},  {"0", 0.0},
      // What the system's readers would also take, and must not here.
      {"nan", {}},        {"-nan", {}},      {"NaN", {}},      {"nan(1)", {}},
      {"inf", {}},        {"-inf", {}},      {"infinity", {}}, {"0x1p3", {}},
      {"0x10", {}},       {"1e999", {}},     {"-1e999", {}},
      // Broken forms.
      {"", {}},           {"+", {}},         {"-", {}},        {".", {}},
      {"+-1", {}},        {"++1", {}},       {"1.2.3", {}},    {"1e", {}},
      {"1e+", {}},        {"e3", {}},        {"1 000", {}},    {" 1", {}},
      {"1,5", {}},        {"١٢", {}},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(decimal_number(text), value) << text;
}

}  // namespace
}  // namespace velmo

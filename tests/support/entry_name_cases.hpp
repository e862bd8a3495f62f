// The names every extractor is tried with (mods, runtimes, the benchmark tool, releases): each
// with the path it gives, or the fault that refuses it. Names lie under "scripts/" so that the
// release's allow-list passes those the rule itself passes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/entry_name.hpp"

namespace velmo::test {

// Look at `path` first: `fault` has a meaning only where `path` is none. Rows that are accepted
// leave it at its default, leads_out, which says nothing about them.
struct EntryNameCase {
  std::string name;
  std::optional<std::string> path;  // generic form; none: refused with `fault`
  EntryNameFault fault = EntryNameFault::leads_out;
};

// A path's parts joined with "/", as UTF-8 on every system.
inline std::string generic_text(const std::filesystem::path& path) {
  // The generic form has "/" on Windows too, and the u8 call avoids the system's code page. Since
  // C++20 it returns std::u8string, which does not convert to std::string, so the bytes are copied
  // over.
  auto u8 = path.generic_u8string();
  return std::string(u8.begin(), u8.end());
}

// Names are std::string because one holds a zero byte; its length of 15 is passed along, or the
// text would end after "scripts/a".
inline std::vector<EntryNameCase> entry_name_cases() {
  using F = EntryNameFault;
  // A backslash separates like "/", doubled separators and a leading "./" fold away, and a colon
  // anywhere leads out. Device names count in any case, in folders too, and with an extension:
  // "con.txt" is refused, "console.lua" and "com10.txt" pass. The length limit is met at 255
  // characters in one part and passed at 256. Literals such as "\x7F" "b.lua" are split because a
  // hexadecimal escape would otherwise take in the following b as another digit.
  return {
      {"scripts/menu.lua", "scripts/menu.lua"},
      {"scripts\\ui\\menu.lua", "scripts/ui/menu.lua"},
      {"scripts//ui/menu.lua", "scripts/ui/menu.lua"},
      {"./scripts/menu.lua", "scripts/menu.lua"},
      {"scripts/Ünïcode/файл.lua", "scripts/Ünïcode/файл.lua"},
      {"scripts/console.lua", "scripts/console.lua"},
      {"scripts/com10.txt", "scripts/com10.txt"},
      {"scripts/.hidden", "scripts/.hidden"},
      {"scripts/a b.lua", "scripts/a b.lua"},
      {"scripts/" + std::string(255, 'n'), "scripts/" + std::string(255, 'n')},
      {"", std::nullopt, F::leads_out},
      {"./", std::nullopt, F::leads_out},
      {"/scripts/menu.lua", std::nullopt, F::leads_out},
      {"\\scripts\\menu.lua", std::nullopt, F::leads_out},
      {"../scripts/menu.lua", std::nullopt, F::leads_out},
      {"scripts/../../x.lua", std::nullopt, F::leads_out},
      {"scripts/./menu.lua", std::nullopt, F::leads_out},
      {"C:/scripts/menu.lua", std::nullopt, F::leads_out},
      {"C:scripts/menu.lua", std::nullopt, F::leads_out},
      {"scripts/C:evil.txt", std::nullopt, F::leads_out},
      {"scripts/D:/x.txt", std::nullopt, F::leads_out},
      {"scripts/menu.lua:stream", std::nullopt, F::leads_out},
      {"scripts/nul", std::nullopt, F::not_a_file_name},
      {"scripts/NUL", std::nullopt, F::not_a_file_name},
      {"scripts/con.txt", std::nullopt, F::not_a_file_name},
      {"scripts/Com1.lua", std::nullopt, F::not_a_file_name},
      {"scripts/lpt9", std::nullopt, F::not_a_file_name},
      {"scripts/com\xC2\xB9.txt", std::nullopt, F::not_a_file_name},
      {"scripts/aux .txt", std::nullopt, F::not_a_file_name},
      {"scripts/CONOUT$", std::nullopt, F::not_a_file_name},
      {"scripts/prn/menu.lua", std::nullopt, F::not_a_file_name},
      {"scripts/menu.lua.", std::nullopt, F::not_a_file_name},
      {"scripts/menu.lua ", std::nullopt, F::not_a_file_name},
      {"scripts/ends./menu.lua", std::nullopt, F::not_a_file_name},
      {"scripts/a\tb.lua", std::nullopt, F::not_a_file_name},
      {"scripts/a\x7F" "b.lua", std::nullopt, F::not_a_file_name},
      {"scripts/a\xC2\x85" "b.lua", std::nullopt, F::not_a_file_name},
      {std::string("scripts/a\0b.lua", 15), std::nullopt, F::not_a_file_name},
      {"scripts/a|b.lua", std::nullopt, F::not_a_file_name},
      {"scripts/a*b.lua", std::nullopt, F::not_a_file_name},
      {"scripts/a?b.lua", std::nullopt, F::not_a_file_name},
      {"scripts/a<b>.lua", std::nullopt, F::not_a_file_name},
      {"scripts/a\"b.lua", std::nullopt, F::not_a_file_name},
      {"scripts/\xFF\xFE.lua", std::nullopt, F::not_a_file_name},
      {"scripts/" + std::string(256, 'n'), std::nullopt, F::too_long},
  };
}

}  // namespace velmo::test

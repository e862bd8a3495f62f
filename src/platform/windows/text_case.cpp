#include "platform/text_case.hpp"

#include <windows.h>

#include "platform/windows/text.hpp"

namespace velmo::platform {

namespace {
bool is_letter(wchar_t c) { return IsCharAlphaW(c) != FALSE; }
// The case-ignorable marks a word may hold between its letters.
bool is_case_ignorable(wchar_t c) {
  return c == L'.' || c == L'\'' || c == L':' || c == L'\u00B7' || c == L'\u2019' ||
         (c >= L'\u0300' && c <= L'\u036F');
}
}  // namespace

// The system's invariant mapping, then the one context rule it leaves out: a small sigma that
// follows a letter and is not followed by one is written as a final sigma.
std::string unicode_lower(std::string_view utf8) {
  if (utf8.empty()) return {};
  std::wstring wide = win::widen(utf8);
  int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                        static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
  if (n <= 0) return std::string(utf8);
  std::wstring lower(static_cast<size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                lower.data(), n, nullptr, nullptr, 0);
  for (size_t i = 0; i < lower.size() && i < wide.size(); ++i) {
    if (wide[i] != L'\u03A3') continue;
    size_t before = i;
    while (before > 0 && is_case_ignorable(wide[before - 1])) --before;
    size_t after = i + 1;
    while (after < wide.size() && is_case_ignorable(wide[after])) ++after;
    bool after_letter = before > 0 && is_letter(wide[before - 1]);
    bool before_letter = after < wide.size() && is_letter(wide[after]);
    if (after_letter && !before_letter) lower[i] = L'\u03C2';
  }
  return win::narrow(lower);
}

}  // namespace velmo::platform

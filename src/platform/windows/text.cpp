/*
 * Converts between UTF-8 and UTF-16, quotes command-line arguments and fetches system error texts.
 * Both conversions work one code point at a time and put U+FFFD where the input is malformed, so
 * they do not fail. command_line builds on widen and quote_argument, and error_text passes the
 * system's wide text through narrow.
 */
#include "platform/windows/text.hpp"

#include <windows.h>

#include <cstdint>

namespace velmo::platform::win {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void put_utf16(std::wstring& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 leaves 0xF600 here: the upper ten bits give 0xD83D and the lower ten 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(c));
  }
}

void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: four bits in the lead byte, then six in each of the other two.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::wstring widen(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0, min = 0;
    // C0 and C1 could only start overlong forms, and bytes above F4 would pass U+10FFFF, so they
    // fall to the replacement branch with stray continuation bytes. min is the smallest value that
    // needs this length.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07, min = 0x10000;
    } else {
      put_utf16(out, kReplacement);
      ++i;
      continue;
    }
    // A broken sequence is replaced once and reading resumes at the byte that broke it.
    size_t j = 1;
    for (; j < static_cast<size_t>(len) && i + j < s.size(); ++j) {
      auto cb = static_cast<unsigned char>(s[i + j]);
      if ((cb & 0xC0) != 0x80) break;
      c = (c << 6) | (cb & 0x3F);
    }
    // Refuses truncated, overlong, too large and surrogate values. E0 80 80 decodes to 0, below
    // min 0x800, and its three bytes give one U+FFFD.
    if (j < static_cast<size_t>(len) || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      put_utf16(out, kReplacement);
      i += j;
      continue;
    }
    put_utf16(out, c);
    i += j;
  }
  return out;
}

std::string narrow(std::wstring_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = static_cast<char16_t>(s[i]);
    // A high surrogate counts only with a low one right after it. D83D DE00 joins to 0x10000 +
    // 0xF400 + 0x200 = 0x1F600; an unpaired half falls through to the replacement.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {
      char32_t low = static_cast<char16_t>(s[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        put_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
    put_utf8(out, c);
  }
  return out;
}

std::wstring quote_argument(std::wstring_view arg) {
  // An empty argument must be quoted, or it would vanish from the command line. Without blanks or
  // quotes backslashes are literal, so the text can go as it is.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(arg);
  }
  std::wstring out = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    if (i == arg.size()) {
      // Doubled so that the closing quote stays a quote.
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // Two for each backslash, and one more to escape the quote itself: one backslash before a
      // quote becomes three.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(arg[i]);
  }
  out.push_back(L'"');
  return out;
}

std::wstring command_line(std::wstring_view program, const std::vector<std::string>& args) {
  // The program name is read up to the next quote, without escapes; a path holds no quote.
  std::wstring line = L"\"";
  line.append(program);
  line.push_back(L'"');
  for (const auto& a : args) {
    line.push_back(L' ');
    line += quote_argument(widen(a));
  }
  return line;
}

std::string error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, to be
  // freed with LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, as no values are
  // passed for them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n != 0 && buffer != nullptr) {
    std::wstring_view w(buffer, n);
    while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ')) {
      w.remove_suffix(1);
    }
    text = narrow(w);
  }
  if (buffer != nullptr) LocalFree(buffer);
  // Covers codes the system has no text for: the caller then gets "system error" and the number.
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

}  // namespace velmo::platform::win

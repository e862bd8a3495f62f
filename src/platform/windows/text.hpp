// Text at the Win32 boundary: the launcher speaks UTF-8, the system's wide interfaces UTF-16.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform::win {

// Invalid sequences (bad UTF-8, unpaired surrogates) become U+FFFD; embedded NULs are kept.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// One argument quoted so that the usual command-line parsing of a C runtime gives it back
// unchanged (backslashes count only in front of a double quote).
std::wstring quote_argument(std::wstring_view arg);
// The program and its arguments as one command line.
std::wstring command_line(std::wstring_view program, const std::vector<std::string>& args);

// The system's text for an error code, without the trailing line break.
std::string error_text(unsigned long code);

}  // namespace velmo::platform::win

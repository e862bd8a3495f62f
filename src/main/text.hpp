// Small text and path rules shared by every layer above the platform.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_text.hpp"

namespace velmo {

// Replaces every invalid UTF-8 sequence of the text by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view text);
// Appends the text as a JSON string literal, quotes included, written as nlohmann's dump writes
// it with every non-ASCII character escaped. Expects valid UTF-8 (to_valid_utf8 first): a byte
// that starts no character becomes U+FFFD on its own.
void append_json_string(std::string& out, std::string_view utf8);

// ASCII-only case folding, as the settings files and the JSON keys are compared.
std::string ascii_lower(std::string_view text);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Trims the ASCII white space of the INI files (space, tab, CR, LF, VT, FF).
std::string_view trim_ascii(std::string_view text);
// Trims the Unicode White_Space set from both ends of a UTF-8 text.
std::string_view trim_unicode(std::string_view text);

bool is_unicode_white_space(char32_t cp);

// UTF-16 code units as code points; nothing for an unpaired surrogate.
std::optional<std::u32string> decode_utf16(std::u16string_view units);
// Code points as UTF-8 (each must be a Unicode scalar value).
std::string utf8_of(std::u32string_view code_points);

// Lines of a text: each ends at "\n" and loses a "\r" right before it; a last line without
// "\n" counts, a final "\n" gives no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

// Paths in the configuration and the page's messages are UTF-8 text; these convert without the
// system's code page.
using platform::path_text;
using platform::utf8_path;

// The extension after the last "." of the final name, unless that dot starts the name.
std::string_view extension_of(std::string_view path_text);

}  // namespace velmo

// How deeply JSON from outside may nest. Copying, comparing and writing a JSON tree recurse
// once per level, so a tree tens of thousands of levels deep ends the process on the stack; a
// message or file deeper than the strict reader's limit is refused before any of that happens.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmo {

inline constexpr std::size_t kMaxJsonDepth = 128;

// Whether the JSON text opens more than `limit` arrays and objects inside each other, counted
// without building anything (brackets inside strings do not count). Text that is not JSON is
// left to the reader to refuse.
bool text_nests_deeper_than(std::string_view text, std::size_t limit = kMaxJsonDepth);

// nlohmann's reader takes a NUL byte for the end of the input and passes over whatever follows
// it, so `1<NUL>junk` would read as 1. A raw NUL is never part of JSON: readers refuse a text
// that holds one before parsing.
inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The same for a value already read, walked without recursion.
bool nests_deeper_than(const nlohmann::ordered_json& value, std::size_t limit = kMaxJsonDepth);
bool nests_deeper_than(const nlohmann::json& value, std::size_t limit = kMaxJsonDepth);

}  // namespace velmo

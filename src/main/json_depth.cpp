/*
 * Measures nesting in two ways: a character scan for raw text and an explicit stack for parsed
 * values, with one template serving both nlohmann types. Both count the outermost container as
 * level 1, so [[1]] exceeds a limit of 1 but not of 2.
 */
#include "main/json_depth.hpp"

#include <utility>
#include <vector>

namespace velmo {

bool text_nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Steps over the escaped character, so an escaped quote does not end the string.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth is unsigned, so a stray closing bracket at 0 is passed over; decrementing there
      // would wrap to a huge value.
      --depth;
    }
  }
  return false;
}

namespace {

template <class Json>
bool value_nests_deeper_than(const Json& value, std::size_t limit) {
  // Each entry: a container and the depth it stands at.
  std::vector<std::pair<const Json*, std::size_t>> pending;
  if (value.is_structured()) pending.emplace_back(&value, 1);
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > limit) return true;
    for (const auto& item : *node) {
      if (item.is_structured()) pending.emplace_back(&item, depth + 1);
    }
  }
  return false;
}

}  // namespace

bool nests_deeper_than(const nlohmann::ordered_json& value, std::size_t limit) {
  return value_nests_deeper_than(value, limit);
}

bool nests_deeper_than(const nlohmann::json& value, std::size_t limit) {
  return value_nests_deeper_than(value, limit);
}

}  // namespace velmo

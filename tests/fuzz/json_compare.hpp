// The strict reader's tree as the ordinary parser's value, for comparing the two.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

#include "settings/json_tree.hpp"

namespace velmo::fuzz {

// Recursion follows the tree's depth. When a key is repeated, the assignment lets the last value
// win: {"a":1,"a":2} becomes {"a":2}. The result no longer shows the repeat, so has_repeated_key
// has to look at the tree itself.
inline nlohmann::json to_json(const settings::JsonNode& n) {
  using Type = settings::JsonNode::Type;
  switch (n.type) {
    case Type::null:
      return nullptr;
    case Type::boolean:
      return n.flag;
    case Type::negative:
      return n.negative;
    case Type::whole:
      return n.whole;
    case Type::fraction:
      return n.fraction;
    case Type::string:
      return n.text;
    case Type::array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : n.items) out.push_back(to_json(item));
      return out;
    }
    case Type::object: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [key, value] : n.members) out[key] = to_json(value);
      return out;
    }
  }
  return nullptr;
}

// Keys are compared within one object, each with those before it: {"a":{"a":1}} repeats nothing,
// {"a":1,"a":1} does. Nested values are searched too.
inline bool has_repeated_key(const settings::JsonNode& n) {
  for (std::size_t i = 0; i < n.members.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      if (n.members[k].first == n.members[i].first) return true;
    }
    if (has_repeated_key(n.members[i].second)) return true;
  }
  for (const auto& item : n.items) {
    if (has_repeated_key(item)) return true;
  }
  return false;
}

// Levels of arrays and objects: a scalar has none, "[]" one.
inline std::size_t depth_of(const nlohmann::json& v) {
  // For [[1],2] the inner array gives 1 and the number 0, so the result is 2. An empty container
  // leaves this at 0 and gives 1.
  std::size_t deepest = 0;
  if (v.is_array() || v.is_object()) {
    for (const auto& item : v) deepest = std::max(deepest, depth_of(item));
    return deepest + 1;
  }
  return 0;
}

}  // namespace velmo::fuzz

// A strict JSON reading: the text is kept as a tree in which an object's members stay in order
// with their repeats, so the record readers can refuse a repeated key where it matters (the
// ordinary parser silently keeps the last one). Values read from text carry their position.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/json_depth.hpp"

namespace velmo::settings {

struct JsonNode {
  enum class Type { null, boolean, negative, whole, fraction, string, array, object };
  Type type = Type::null;
  bool flag = false;
  std::int64_t negative = 0;  // a whole number below zero
  std::uint64_t whole = 0;    // a whole number from zero up
  double fraction = 0;        // a number with fraction or exponent, or too large
  std::string text;           // a string, or the number as written
  std::vector<JsonNode> items;
  std::vector<std::pair<std::string, JsonNode>> members;
  // Where reading stood when the value was taken (text form only): line and column from 1.
  std::optional<std::pair<std::size_t, std::size_t>> at;
};

using JsonResult = std::expected<JsonNode, std::string>;

// One JSON value with only white space around it, nested at most `max_depth` levels.
// The message of a failure is the reader's own, with line and column.
JsonResult parse_json_strict(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// A value parsed elsewhere (the command arguments), without positions. It is copied level by
// level, so the value must already be known to nest no deeper than kMaxJsonDepth (the bridge
// refuses deeper arguments).
JsonNode json_node_from(const nlohmann::json& value);
JsonNode json_node_from(const nlohmann::ordered_json& value);

// Reading records from the tree, with messages in one style.
namespace json_read {

using Fail = std::unexpected<std::string>;
using Step = std::expected<void, std::string>;

// " at line L column C", or nothing for a value without position.
std::string where(const JsonNode& n);
// What the value is, as a type error names it: "string \"x\"", "integer `3`", "map", ...
std::string describe(const JsonNode& n);
Fail invalid_type(const JsonNode& n, std::string_view expected);

// Reads an object or array into the fields named by `keys` (declaration order). For objects,
// a member with another key is skipped, a record key given twice fails; for arrays, element i
// is field i and more elements than fields fail. `field(i, value)` reads one field.
template <class F>
Step record(const JsonNode& n, std::string_view name, std::span<const std::string_view> keys,
            F&& field) {
  if (n.type == JsonNode::Type::object) {
    std::vector<bool> seen(keys.size(), false);
    for (const auto& [key, value] : n.members) {
      for (size_t i = 0; i < keys.size(); ++i) {
        if (key != keys[i]) continue;
        if (seen[i]) return Fail("duplicate field `" + key + "`" + where(value));
        seen[i] = true;
        if (auto s = field(i, value); !s) return s;
        break;
      }
    }
    return {};
  }
  if (n.type == JsonNode::Type::array) {
    if (n.items.size() > keys.size()) {
      return Fail("invalid length " + std::to_string(n.items.size()) + ", expected " +
                  std::string(name) + " with " + std::to_string(keys.size()) + " elements" +
                  where(n));
    }
    for (size_t i = 0; i < n.items.size(); ++i) {
      if (auto s = field(i, n.items[i]); !s) return s;
    }
    return {};
  }
  return invalid_type(n, name);
}

Step text(const JsonNode& n, std::string& out);
Step flag(const JsonNode& n, bool& out);
// A whole number from 0 to `max`; a sign, a fraction or an exponent fails.
Step whole(const JsonNode& n, std::uint64_t max, std::string_view type_name, std::uint64_t& out);
// null (none) or a whole number from 0 to 2^64 - 1.
Step optional_whole(const JsonNode& n, std::optional<std::uint64_t>& out);

}  // namespace json_read

}  // namespace velmo::settings

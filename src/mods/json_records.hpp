// Reading the mods documents' records from the strict JSON tree: an object's fields by name,
// a repeated or missing required field refused, and an unlisted field refused where the
// document is our own built-in one (the catalogue) or skipped where it is a file we wrote
// ourselves (the installed-mods record).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "settings/json_tree.hpp"

namespace velmo::mods {

using settings::JsonNode;
using Step = settings::json_read::Step;
using Fail = settings::json_read::Fail;

struct Field {
  std::string_view key;
  bool required = true;
};

enum class Unlisted { refuse, skip };

// Calls read(i, value) for each present field i of `fields`; `name` names the record in messages.
template <class F>
Step read_fields(const JsonNode& n, std::string_view name, std::initializer_list<Field> fields,
                 Unlisted unlisted, F&& read) {
  namespace jr = settings::json_read;
  if (n.type != JsonNode::Type::object) return jr::invalid_type(n, std::string("struct ") + std::string(name));
  std::vector<const Field*> list;
  for (const Field& f : fields) list.push_back(&f);
  std::vector<bool> seen(list.size(), false);
  for (const auto& [key, value] : n.members) {
    size_t i = 0;
    while (i < list.size() && list[i]->key != key) ++i;
    if (i == list.size()) {
      if (unlisted == Unlisted::skip) continue;
      return Fail("unknown field `" + key + "` in " + std::string(name) + jr::where(value));
    }
    if (seen[i]) return Fail("duplicate field `" + key + "`" + jr::where(value));
    seen[i] = true;
    if (auto s = read(i, value); !s) return s;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->required && !seen[i]) {
      return Fail("missing field `" + std::string(list[i]->key) + "` in " + std::string(name) +
                  jr::where(n));
    }
  }
  return {};
}

// The elements of an array, in order, each through `read`; the first failure fails the list.
template <class T, class F>
Step read_list(const JsonNode& n, std::vector<T>& out, F&& read) {
  if (n.type != JsonNode::Type::array) return settings::json_read::invalid_type(n, "a sequence");
  out.clear();
  std::vector<T> items;
  items.reserve(n.items.size());
  for (const JsonNode& item : n.items) {
    T value{};
    if (auto s = read(item, value); !s) return s;
    items.push_back(std::move(value));
  }
  out = std::move(items);
  return {};
}

inline Step read_texts(const JsonNode& n, std::vector<std::string>& out) {
  return read_list(n, out, [](const JsonNode& item, std::string& s) {
    return settings::json_read::text(item, s);
  });
}

}  // namespace velmo::mods

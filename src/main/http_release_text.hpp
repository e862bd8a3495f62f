// A text field of the code-hosting service's release record (name, body, html_url): the
// service sends null for an empty one.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "main/error.hpp"

namespace velmo {

template <class JsonValue>
Result<std::string> read_optional_release_text(const JsonValue& value) {
  if (value.is_null()) return std::string();
  if (!value.is_string()) {
    return fail(fmt::format("type must be string or null, but is {}", value.type_name()));
  }
  return value.template get<std::string>();
}

}  // namespace velmo

// The `config` input of the commands: decoded strictly by the configuration's own reader.
#pragma once

#include "main/args.hpp"
#include "settings/config_json.hpp"

namespace velmo {

template <>
struct ArgCodec<Config> {
  static std::expected<Config, std::string> decode(const Json& j) {
    auto c = config_from_value(j);
    if (!c) return std::unexpected(c.error().text());
    return std::move(*c);
  }
};

}  // namespace velmo

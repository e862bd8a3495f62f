// The JSON forms of the configuration: read strictly from the file's text or from a command's
// `config` argument, written pretty for the file and compact for the bootstrap answer.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "settings/config.hpp"

namespace velmo {

// The text of launcher-config.json without its byte-order mark (the caller removes it).
Result<Config> parse_config_json(std::string_view text);
// The value of a `config` argument, already parsed.
Result<Config> config_from_value(const nlohmann::json& value);
Result<Config> config_from_value(const nlohmann::ordered_json& value);

// The records as JSON objects, keys in declaration order. Fails only for a path that is not
// valid UTF-8: "path contains invalid UTF-8 characters".
Result<nlohmann::ordered_json> config_to_json(const Config& config);
Result<nlohmann::ordered_json> launch_options_to_json(const LaunchOptions& launch);

// Two-space indent, no final newline (write_config appends it).
Result<std::string> config_text_pretty(const Config& config);
Result<std::string> config_text_compact(const Config& config);

}  // namespace velmo

// The launcher's shortcuts on the Desktop and in the menu of programs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"

namespace velmo::selfinstall {

// Where the shortcuts go and what they start, as the platform names them.
struct ShortcutPlaces {
  std::optional<std::filesystem::path> exe;
  std::optional<std::filesystem::path> desktop;
  std::optional<std::filesystem::path> menu;
};

ShortcutPlaces current_shortcut_places();

// The Desktop link, then the menu link; an existing link is replaced. The Desktop folder must
// exist; the menu folder is made when missing. Answers the written links in that order.
Result<std::vector<std::filesystem::path>> write_shortcuts(const ShortcutPlaces& places);

// The body of `create_shortcuts`: the written links as text paths.
Result<nlohmann::ordered_json> create_shortcuts();

}  // namespace velmo::selfinstall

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

struct WrittenShortcuts {
  std::vector<std::filesystem::path> links;  // in the order written
  // The Desktop folder that is not there (never made: a Desktop the system lacks is its
  // setting), or nothing when the Desktop link was written.
  std::optional<std::filesystem::path> missing_desktop;
};

// The Desktop link, then the menu link; an existing link is replaced. Without a Desktop folder
// only the menu link is written; the menu folder is made when missing.
Result<WrittenShortcuts> write_shortcuts(const ShortcutPlaces& places);

// The body of `create_shortcuts`: {"links": the written links as text paths, "missingDesktop":
// the Desktop folder left out, or null}.
Result<nlohmann::ordered_json> create_shortcuts();

}  // namespace velmo::selfinstall

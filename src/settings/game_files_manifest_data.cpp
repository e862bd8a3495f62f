// The manifest document of data/, assembled into the program as it stands; rebuild this file
// after regenerating the document.
#include "main/embedded_file.hpp"
#include "settings/game_files.hpp"

VELMO_EMBED_FILE(velmo_game_files_manifest, "../data/game_files_manifest.json");

namespace velmo {

std::string_view game_files_manifest_json() { return VELMO_EMBEDDED_TEXT(velmo_game_files_manifest); }

}  // namespace velmo

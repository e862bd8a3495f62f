// The catalogue document of data/, assembled into the program as it stands.
#include "main/embedded_file.hpp"
#include "mods/catalogue.hpp"

VELMO_EMBED_FILE(velmo_mods_catalogue, "../data/mods_catalogue.json");

namespace velmo::mods {

std::string_view mods_catalogue_json() { return VELMO_EMBEDDED_TEXT(velmo_mods_catalogue); }

}  // namespace velmo::mods

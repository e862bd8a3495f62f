// Writes the back end's game-setting definitions, as `bootstrap` sends them, to the file the
// front end's mock back end answers with. The file is rewritten only when its text changes.
#include <fstream>
#include <iostream>
#include <sstream>

#include "settings/setting_specs.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: export_definitions <output.json>\n";
    return 2;
  }
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& d : velmo::setting_definitions()) all.push_back(velmo::setting_definition_json(d));
  const std::string text = all.dump(2) + "\n";
  std::stringstream old;
  if (std::ifstream in(argv[1], std::ios::binary); in) old << in.rdbuf();
  if (old.str() == text) return 0;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 1;
}

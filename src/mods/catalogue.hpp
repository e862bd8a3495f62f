// The built-in mod catalogue: every mod the launcher offers, where its files come from, their
// exact sizes and pinned digests, and where each file goes in the game's mods folder. The
// document lives in data/ and is part of the executable; it is parsed once per process.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"

namespace velmo::mods {

enum class ModKind { menu, camera, picture, scripts, multiplayer, world };
std::string_view kind_json(ModKind k);

// One text per language.
struct Texts {
  std::string en, fr, de, es, pt, ru;
};

// Which entry of an archive goes where: `from` a file, or a folder when it ends with "/".
struct Rule {
  std::string from;
  std::string to;
};

struct Asset {
  std::string name;  // ending in ".zip": an archive, else a single file
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;  // anything but 64 hexadecimal digits: not yet verified
  std::optional<std::string> to;
  std::vector<Rule> files;
};

struct Mod {
  std::string id;
  std::string name;
  std::string author;
  ModKind kind = ModKind::menu;
  std::string version;
  std::string repo;
  Texts description;
  bool withdrawn = false;
  std::vector<std::string> needs;
  std::vector<Asset> assets;
};

// A pinned digest is exactly 64 hexadecimal digits, in either case.
bool is_pinned_digest(std::string_view sha256);
// Some asset has no pinned digest: the launcher never downloads such a mod.
bool is_pending(const Mod& mod);

Result<std::vector<Mod>> parse_catalogue(std::string_view text);

// A parsed catalogue, or the text of the failure that every use of it answers.
class ModCatalogue {
 public:
  static ModCatalogue parsed(std::string_view text);
  static ModCatalogue of(std::vector<Mod> mods);

  Result<std::span<const Mod>> mods() const;
  // The first mod whose id is exactly `id`.
  Result<const Mod*> find(std::string_view id) const;

 private:
  std::vector<Mod> mods_;
  std::optional<std::string> failure_;
};

// The document built into the executable, whole.
std::string_view mods_catalogue_json();
// Parsed on first use; callers that arrive meanwhile wait for that one parse.
const ModCatalogue& builtin_catalogue();
Result<const Mod*> find_catalogue_mod(std::string_view id);

}  // namespace velmo::mods

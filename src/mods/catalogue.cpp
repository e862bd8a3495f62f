/*
 * Turns the mods catalogue's JSON text into Mod records and answers lookups by id. Parsing goes
 * top down: parse_catalogue reads the outer object, and one reader per record type fills its
 * fields, passing the first failure upwards. ModCatalogue keeps either the records or the failure
 * text, so a broken catalogue reports its reason at each lookup. The built-in catalogue is parsed
 * once and shared by its callers.
 */
#include "mods/catalogue.hpp"

#include <array>

#include "main/file_digest.hpp"
#include "mods/json_records.hpp"

namespace velmo::mods {

namespace jr = settings::json_read;

namespace {

// The position of a name is the numeric value of its ModKind, in both directions. A new kind needs
// its name at the matching position, and the array size and the message in read_kind have to
// follow.
constexpr std::array<std::string_view, 6> kKindNames = {"menu",    "camera",      "picture",
                                                        "scripts", "multiplayer", "world"};

Step read_kind(const JsonNode& n, ModKind& out) {
  std::string text;
  if (auto s = jr::text(n, text); !s) return s;
  for (size_t i = 0; i < kKindNames.size(); ++i) {
    if (text == kKindNames[i]) {
      // "camera" is found at i = 1 and becomes the ModKind with value 1. A text that matches no
      // name leaves out untouched and fails below.
      out = static_cast<ModKind>(i);
      return {};
    }
  }
  return Fail("unknown variant `" + text +
              "`, expected one of `menu`, `camera`, `picture`, `scripts`, `multiplayer`, `world`" +
              jr::where(n));
}

Step read_description(const JsonNode& n, Texts& out) {
  // The slots stand in the same order as the field names below, because i indexes both: i = 2 is
  // "de" and fills out.de. Changing one order alone would put texts under the wrong language.
  std::string* slots[] = {&out.en, &out.fr, &out.de, &out.es, &out.pt, &out.ru};
  return read_fields(n, "Texts", {{"en"}, {"fr"}, {"de"}, {"es"}, {"pt"}, {"ru"}}, Unlisted::refuse,
                     [&](size_t i, const JsonNode& v) { return jr::text(v, *slots[i]); });
}

Step read_rule(const JsonNode& n, Rule& out) {
  return read_fields(n, "Rule", {{"from"}, {"to"}}, Unlisted::refuse,
                     [&](size_t i, const JsonNode& v) { return jr::text(v, i == 0 ? out.from : out.to); });
}

Step read_asset(const JsonNode& n, Asset& out) {
  return read_fields(
      n, "Asset",
      {{"name"}, {"url"}, {"size"}, {"sha256"}, {"to", false}, {"files", false}},
      Unlisted::refuse, [&](size_t i, const JsonNode& v) -> Step {
        // The case numbers are positions in the field list above, so inserting a field in the
        // middle shifts every case after it.
        switch (i) {
          case 0: return jr::text(v, out.name);
          case 1: return jr::text(v, out.url);
          case 2: return jr::whole(v, UINT64_MAX, "u64", out.size);
          case 3: return jr::text(v, out.sha256);
          case 4:
            // An explicit null leaves the target empty, which stays distinct from an empty string.
            if (v.type == JsonNode::Type::null) {
              out.to.reset();
              return {};
            }
            // The optional must hold a string before jr::text can be given a reference to it.
            out.to.emplace();
            return jr::text(v, *out.to);
          default: return read_list(v, out.files, read_rule);
        }
      });
}

Step read_mod(const JsonNode& n, Mod& out) {
  return read_fields(n, "Mod",
                     {{"id"}, {"name"}, {"author"}, {"kind"}, {"version"}, {"repo"},
                      {"description"}, {"withdrawn", false}, {"needs", false}, {"assets"}},
                     Unlisted::refuse, [&](size_t i, const JsonNode& v) -> Step {
                       // The same pairing of position and case holds here: 3 is "kind", and the
                       // default branch takes position 9, "assets".
                       switch (i) {
                         case 0: return jr::text(v, out.id);
                         case 1: return jr::text(v, out.name);
                         case 2: return jr::text(v, out.author);
                         case 3: return read_kind(v, out.kind);
                         case 4: return jr::text(v, out.version);
                         case 5: return jr::text(v, out.repo);
                         case 6: return read_description(v, out.description);
                         case 7: return jr::flag(v, out.withdrawn);
                         case 8: return read_texts(v, out.needs);
                         default: return read_list(v, out.assets, read_asset);
                       }
                     });
}

}  // namespace

std::string_view kind_json(ModKind k) { return kKindNames[static_cast<size_t>(k)]; }

bool is_pinned_digest(std::string_view sha256) { return is_sha256_hex(sha256); }

// One asset without a full SHA-256 digest makes the whole mod pending. A mod with no assets is not
// pending.
bool is_pending(const Mod& mod) {
  for (const Asset& a : mod.assets) {
    if (!is_pinned_digest(a.sha256)) return true;
  }
  return false;
}

Result<std::vector<Mod>> parse_catalogue(std::string_view text) {
  // Failures of the JSON syntax and of the record shapes both pass through here, so they carry the
  // same context.
  auto reading = [](std::string why) {
    return fail(Error(std::move(why)).context("Reading the mods catalogue"));
  };
  auto tree = settings::parse_json_strict(text);
  if (!tree) return reading(tree.error());
  std::uint64_t schema = 0;
  std::vector<Mod> mods;
  auto read = read_fields(*tree, "Catalogue", {{"schema"}, {"mods"}}, Unlisted::refuse,
                          [&](size_t i, const JsonNode& v) -> Step {
                            // The holder is 64 bits wide, but the limit passed for the schema
                            // number is that of 32 bits.
                            if (i == 0) return jr::whole(v, UINT32_MAX, "u32", schema);
                            return read_list(v, mods, read_mod);
                          });
  if (!read) return reading(read.error());
  // The schema is compared after everything has been read, so a fault in the records is reported
  // before a wrong number. A well-formed catalogue with schema 2 gets this sentence.
  if (schema != 1) return fail(fmt::format("The mods catalogue has an unknown schema {}", schema));
  return mods;
}

// Never fails itself: a parse error is stored as text, and mods() and find() return it later.
ModCatalogue ModCatalogue::parsed(std::string_view text) {
  ModCatalogue c;
  if (auto mods = parse_catalogue(text)) {
    c.mods_ = std::move(*mods);
  } else {
    c.failure_ = mods.error().text();
  }
  return c;
}

ModCatalogue ModCatalogue::of(std::vector<Mod> mods) {
  ModCatalogue c;
  c.mods_ = std::move(mods);
  return c;
}

// The span views the catalogue's own vector, so it is valid only while this catalogue lives and
// keeps its records. An empty catalogue gives an empty span, not a failure.
Result<std::span<const Mod>> ModCatalogue::mods() const {
  if (failure_) return fail(*failure_);
  return std::span<const Mod>(mods_);
}

Result<const Mod*> ModCatalogue::find(std::string_view id) const {
  if (failure_) return fail(*failure_);
  for (const Mod& m : mods_) {
    // The pointer leads into mods_ and has the same lifetime as the span above. With a repeated id
    // the first record wins.
    if (m.id == id) return &m;
  }
  return fail(fmt::format("{} is not in the mods catalogue", id));
}

const ModCatalogue& builtin_catalogue() {
  // Parsed on the first call only. A failure is kept as well, so later calls do not try again.
  static const ModCatalogue catalogue = ModCatalogue::parsed(mods_catalogue_json());
  return catalogue;
}

// The built-in catalogue is static, so the pointer found here does not depend on an object the
// caller has to keep.
Result<const Mod*> find_catalogue_mod(std::string_view id) { return builtin_catalogue().find(id); }

}  // namespace velmo::mods

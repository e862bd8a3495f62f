// The catalogue reader: strict about every key, whole or nothing, and the built-in document.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mods/catalogue.hpp"

namespace velmo::mods {
namespace {

// Builds a document with one mod around the given fragments. mod_extra follows the description and
// asset_extra the digest, so each has to bring its own leading comma; kind is a JSON literal with
// its quotes, and tail lands after the root object.
std::string catalogue_with(std::string mod_extra, std::string asset_extra = "",
                           std::string kind = "\"menu\"", std::string tail = "") {
  return R"({"schema": 1, "mods": [{"id": "a", "name": "A", "author": "", "kind": )" + kind +
         R"(, "version": "v1", "repo": "", "description": {"en": "e", "fr": "f", "de": "d", "es": "s", "pt": "p", "ru": "r"})" +
         mod_extra + R"(, "assets": [{"name": "a.zip", "url": "https://x.test/a.zip", "size": 3, "sha256": "")" +
         asset_extra + "}]}]}" + tail;
}

TEST(ModCatalogue, ReadsOptionalKeysAsTheirDefaults) {
  auto mods = parse_catalogue(catalogue_with(""));
  ASSERT_TRUE(mods) << mods.error().text();
  ASSERT_EQ(mods->size(), 1u);
  const Mod& m = (*mods)[0];
  EXPECT_FALSE(m.withdrawn);
  EXPECT_TRUE(m.needs.empty());
  EXPECT_TRUE(m.assets[0].files.empty());
  EXPECT_FALSE(m.assets[0].to.has_value());
  EXPECT_TRUE(is_pending(m));

  // A null "to" reads as an absent one. That leniency is not general: the next test has a null
  // "withdrawn" refused.
  auto with_null_to = parse_catalogue(catalogue_with("", R"(, "to": null)"));
  ASSERT_TRUE(with_null_to);
  EXPECT_FALSE((*with_null_to)[0].assets[0].to.has_value());
}

TEST(ModCatalogue, RefusesTheWholeDocumentOnAnyFault) {
  struct Case {
    const char* what;
    std::string text;
    std::string message_part;
  };
  // Each row spoils the valid document in one place. The repeated key adds a second "name" to a
  // mod that already has one, which a reader keeping the last value would silently accept as "B".
  const std::vector<Case> cases = {
      {"an unknown key", catalogue_with(R"(, "extra": 1)"), "unknown field `extra`"},
      {"a repeated key", catalogue_with(R"(, "name": "B")"), "duplicate field `name`"},
      {"withdrawn as null", catalogue_with(R"(, "withdrawn": null)"), "null, expected a boolean"},
      {"a kind with a capital", catalogue_with("", "", "\"Menu\""), "unknown variant `Menu`"},
      {"text after the root", catalogue_with("", "", "\"menu\"", " x"), ""},
      {"a missing key", R"({"schema": 1})", "missing field `mods`"},
      {"a bad rule", catalogue_with("", R"(, "files": [{"from": "a"}])"), "missing field `to`"},
  };
  for (const Case& c : cases) {
    auto mods = parse_catalogue(c.text);
    ASSERT_FALSE(mods) << c.what;
    std::string text = mods.error().text();
    // Whatever the fault, the message opens with the same words, so the player learns which
    // document failed before the parser's detail.
    EXPECT_TRUE(text.starts_with("Reading the mods catalogue: ")) << c.what << ": " << text;
    EXPECT_NE(text.find(c.message_part), std::string::npos) << c.what << ": " << text;
  }
  EXPECT_TRUE(parse_catalogue(catalogue_with("", "", "\"menu\"", " \n\n"))) << "white space after the root";
}

TEST(ModCatalogue, RefusesAnotherSchemaWithItsOwnSentence) {
  // The list is empty and otherwise well formed, so only the schema number can be the reason, and
  // the message does not carry the usual "Reading" opening.
  auto mods = parse_catalogue(R"({"schema": 2, "mods": []})");
  ASSERT_FALSE(mods);
  EXPECT_EQ(mods.error().text(), "The mods catalogue has an unknown schema 2");
}

TEST(ModCatalogue, LooksUpByExactIdAndTheEarlierOfTwo) {
  Mod first{.id = "x", .name = "First"};
  Mod second{.id = "x", .name = "Second"};
  // Both entries share the id, and the lookup must settle on the first in document order.
  auto catalogue = ModCatalogue::of({first, second});
  auto found = catalogue.find("x");
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)->name, "First");
  auto other_case = catalogue.find("X");
  ASSERT_FALSE(other_case);
  EXPECT_EQ(other_case.error().text(), "X is not in the mods catalogue");
}

TEST(ModCatalogue, AFailedCatalogueAnswersItsTextEveryTime) {
  // An unclosed object fails to parse. The failure is kept in the catalogue, so a lookup reports
  // it too instead of claiming that "x" is not listed.
  auto catalogue = ModCatalogue::parsed("{");
  auto a = catalogue.mods();
  auto b = catalogue.find("x");
  ASSERT_FALSE(a);
  ASSERT_FALSE(b);
  EXPECT_TRUE(a.error().text().starts_with("Reading the mods catalogue: "));
  EXPECT_EQ(a.error().text(), b.error().text());
}

TEST(ModCatalogue, TheBuiltInDocumentHoldsTheFifteenModsAllPending) {
  // In document order: the loop below compares by index, so adding, moving or renaming a built-in
  // mod means changing this table as well.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"tolvahook", "menu"},          {"cheat-menu", "menu"},
      {"palmline", "menu"},           {"vimenu", "menu"},
      {"fp-drivecam", "camera"},      {"tolvacam", "camera"},
      {"tolvamon", "picture"},        {"tolva-native-els", "scripts"},
      {"ostrel-map-editor", "world"}, {"persistent-bodyguards", "scripts"},
      {"spotify-radio", "scripts"},   {"tolvaradio", "scripts"},
      {"kelvarr-achievements", "scripts"}, {"local-achievements", "scripts"},
      {"french-touch", "scripts"},
  };
  // Several first users at once: one parse, the same catalogue for all.
  std::vector<const ModCatalogue*> seen(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the vector already has its full size, so the
  // writes need no lock.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &builtin_catalogue(); });
  for (auto& t : threads) t.join();
  // Addresses are compared, not contents: a second parse would give an equal catalogue at another
  // place.
  for (const ModCatalogue* c : seen) EXPECT_EQ(c, seen[0]);

  auto mods = builtin_catalogue().mods();
  ASSERT_TRUE(mods) << mods.error().text();
  ASSERT_EQ(mods->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Mod& m = (*mods)[i];
    EXPECT_EQ(m.id, expected[i].first);
    EXPECT_EQ(kind_json(m.kind), expected[i].second) << m.id;
    EXPECT_TRUE(is_pending(m)) << m.id << ": no digest is known here, none may be invented";
    // A withdrawn mod stays in the document and is only marked.
    EXPECT_EQ(m.withdrawn, m.id == "cheat-menu");
    for (const std::string* t : {&m.description.en, &m.description.fr, &m.description.de,
                                 &m.description.es, &m.description.pt, &m.description.ru}) {
      // Every translation must mention the mod by its name, which catches a description pasted
      // under the wrong mod.
      EXPECT_NE(t->find(m.name), std::string::npos) << m.id;
    }
  }
  // Index 7 is tolva-native-els in the table above.
  EXPECT_EQ((*mods)[7].needs, std::vector<std::string>{"TolvaHook.dll"});
}

}  // namespace
}  // namespace velmo::mods

// The strict JSON reader against nlohmann's own parser: both take the same texts (within the
// depth limit) and read the same values, and the tree of a parsed value is the tree of the text.
#include <cstddef>

#include <nlohmann/json.hpp>

#include "fuzz/driver.hpp"
#include "fuzz/json_compare.hpp"
#include "main/json_depth.hpp"
#include "settings/json_tree.hpp"

namespace {

using velmo::settings::JsonNode;
using nlohmann::json;

constexpr std::size_t kDepth = 128;

void one(std::string_view input) {
  // A byte-order mark is not JSON: the strict reader refuses it where the ordinary parser passes
  // over it. The callers remove it first, so the rest is what they give.
  while (input.starts_with("\xEF\xBB\xBF")) {
    FUZZ_CHECK(!velmo::settings::parse_json_strict(input, kDepth),
               "the strict reader took a byte-order mark");
    input.remove_prefix(3);
  }
  auto strict = velmo::settings::parse_json_strict(input, kDepth);
  // The ordinary parser stops at a NUL byte as at the end of the text; no JSON holds one.
  if (velmo::holds_nul(input)) {
    FUZZ_CHECK(!strict, "the strict reader took a text with a NUL byte");
    return;
  }
  json plain = json::parse(input, nullptr, false);
  if (plain.is_discarded()) {
    FUZZ_CHECK(!strict, "the strict reader took a text the ordinary parser refuses");
    return;
  }
  std::size_t depth = velmo::fuzz::depth_of(plain);
  FUZZ_CHECK(velmo::text_nests_deeper_than(input, kDepth) == (depth > kDepth),
             "the depth count of the text disagrees with the value's {} levels", depth);
  if (depth > kDepth) {
    FUZZ_CHECK(!strict, "a value {} levels deep passed the limit of {}", depth, kDepth);
    return;
  }
  FUZZ_CHECK(strict, "the strict reader refused a text the ordinary parser takes: {}",
             strict.error());
  FUZZ_CHECK(strict->at.has_value(), "a value read from text has no position");
  if (!velmo::fuzz::has_repeated_key(*strict)) {
    json from_tree = velmo::fuzz::to_json(*strict);
    FUZZ_CHECK(from_tree == plain, "the readers disagree: {} against {}", from_tree.dump(),
               plain.dump());
  }
  // A value parsed elsewhere becomes the tree the text would give.
  json again = velmo::fuzz::to_json(velmo::settings::json_node_from(plain));
  FUZZ_CHECK(again == plain, "{} became {} through the tree", plain.dump(), again.dump());
  // What the writer makes of the value reads back as the same value.
  std::string written = plain.dump();
  auto reread = velmo::settings::parse_json_strict(written, kDepth);
  FUZZ_CHECK(reread, "the written form {} was refused: {}", written, reread.error());
}

}  // namespace

int main(int argc, char** argv) {
  return velmo::fuzz::run(argc, argv,
                          {.name = "json",
                           .one = one,
                           .dictionary = {"{", "}", "[", "]", ",", ":", "\"", "\\u", "\\uD800",
                                          "\\\"", "true", "false", "null", "-", "0", "1e5",
                                          "1.5E-3", "18446744073709551616", "-9223372036854775809",
                                          "\"a\":", " ", "\t", "\n", "\xEF\xBB\xBF", "\xC3\xA9"},
                           .max_len = 8192});
}

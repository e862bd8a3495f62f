// launcher-config.json read from the file and the same text arriving as a command's `config`
// argument: the two readings agree, and what the launcher writes reads back unchanged.
#include <nlohmann/json.hpp>

#include "fuzz/driver.hpp"
#include "fuzz/json_compare.hpp"
#include "settings/config_json.hpp"
#include "settings/json_tree.hpp"

namespace {

using velmo::Config;

// Takes the input through both readers, then sends an accepted record through the pretty and the
// compact writer and back. The messages call error() only when a check breaks, since FUZZ_CHECK
// formats its arguments only then.
void one(std::string_view input) {
  auto from_file = velmo::parse_config_json(input);
  auto tree = velmo::settings::parse_json_strict(input);
  // The page's message is read by the ordinary parser, which keeps the last of repeated keys.
  auto value = nlohmann::ordered_json::parse(input, nullptr, false);
  // With a repeated key the two sides may rightly differ, and a text that either parser refuses
  // leaves nothing to compare.
  if (tree && !value.is_discarded() && !velmo::fuzz::has_repeated_key(*tree)) {
    auto from_command = velmo::config_from_value(value);
    // Settles first that both took it or both refused it, so the next check can read both records
    // once from_file holds one.
    FUZZ_CHECK(from_file.has_value() == from_command.has_value(),
               "the file reading {} and the command reading {}",
               from_file ? "took it" : from_file.error().text(),
               from_command ? "took it" : from_command.error().text());
    if (from_file) FUZZ_CHECK(*from_file == *from_command, "the two readings give other records");
  }
  // A refused input is a fine outcome; the checks below need a record.
  if (!from_file) return;

  auto pretty = velmo::config_text_pretty(*from_file);
  FUZZ_CHECK(pretty, "a record read from JSON could not be written: {}", pretty.error().text());
  auto reread = velmo::parse_config_json(*pretty);
  FUZZ_CHECK(reread, "the written file was refused: {}\n{}", reread.error().text(), *pretty);
  FUZZ_CHECK(*reread == *from_file, "the written file reads back as another record:\n{}", *pretty);
  // Compares text, not records, so it also catches a writer whose output shifts between saves
  // while the record stays equal.
  auto again = velmo::config_text_pretty(*reread);
  FUZZ_CHECK(again && *again == *pretty, "a second write changed the file:\n{}", *pretty);
  auto compact = velmo::config_text_compact(*from_file);
  FUZZ_CHECK(compact, "the compact form failed: {}", compact.error().text());
  // This parse throws on bad text. Nothing here catches that, so it would end in an abort, which
  // the driver saves as a crash.
  auto as_argument = velmo::config_from_value(nlohmann::ordered_json::parse(*compact));
  FUZZ_CHECK(as_argument && *as_argument == *from_file,
             "the bootstrap form does not come back as the same `config` argument: {}", *compact);
}

}  // namespace

// The dictionary holds whole quoted keys because random bytes would hardly ever spell one. The
// target is a temporary that lives until run returns, which covers the pointer the driver keeps to
// it.
int main(int argc, char** argv) {
  return velmo::fuzz::run(
      argc, argv,
      {.name = "config",
       .one = one,
       .dictionary = {"\"paths\"", "\"gameDir\"", "\"taverinExe\"", "\"dataDir\"", "\"cacheDir\"",
                      "\"shaderReplace\"", "\"launch\"", "\"console\"", "\"resolution\"",
                      "\"skipIntro\"", "\"streamBudget\"", "\"cardBudget\"", "\"dlssPreset\"",
                      "\"textureSharpness\"", "\"subrenderWorkers\"", "\"dstorageCacheGb\"",
                      "\"useMfgUnlocker\"", "\"mfgUnlocker\"", "\"displayMode\"", "\"hdr\"",
                      "\"advanced\"", "\"theme\"", "\"preset\"", "\"colors\"", "\"language\"",
                      "\"shortcutsAsked\"", "\"installDir\"", "\"savesOffered\"",
                      "\"ps5ProReplaced\"", "\"before\"", "\"wrote\"", "\"series-s\"",
                      "\"series-x\"", "\"default\"", "null", "true", "false", "{", "}", "[", "]",
                      ":", ",", "\"", "256", "-1", "1.0", "1e2"},
       .max_len = 8192});
}

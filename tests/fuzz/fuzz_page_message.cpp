// The page's message as the window shell receives it: read into kind, name and arguments exactly
// when it is a JSON object with a text name nested within the limit, with what the ordinary
// parser reads; anything else is answered with a failure, and nothing is ever thrown.
#include <exception>

#include <nlohmann/json.hpp>

#include "fuzz/driver.hpp"
#include "fuzz/json_compare.hpp"
#include "main/bridge.hpp"
#include "main/json_depth.hpp"

namespace {

using Json = nlohmann::ordered_json;

void one(std::string_view input) {
  std::expected<velmo::PageMessage, std::string> read = std::unexpected(std::string());
  try {
    read = velmo::read_page_message(input);
  } catch (const std::exception& e) {
    velmo::fuzz::fail(fmt::format("reading the message threw: {}", e.what()));
  }
  Json plain = Json::parse(input, nullptr, false);
  // The ordinary parser stops at a NUL byte as at the end of the text: bytes after the message
  // make it no request.
  bool readable = !velmo::holds_nul(input) && !plain.is_discarded() && plain.is_object() && plain.contains("name") &&
                  plain["name"].is_string();
  bool too_deep = readable && velmo::fuzz::depth_of(plain) > velmo::kMaxJsonDepth;
  if (!readable || too_deep) {
    FUZZ_CHECK(!read, "a message that is {} was read", too_deep ? "too deep" : "no request");
    FUZZ_CHECK(!read.error().empty(), "a refusal without words");
    return;
  }
  FUZZ_CHECK(read, "a readable message was refused: {}", read.error());
  FUZZ_CHECK(read->name == plain["name"].get<std::string>(), "the name {} became {}",
             plain["name"].dump(), read->name);
  Json kind = plain.contains("kind") ? plain["kind"] : Json();
  FUZZ_CHECK(read->kind == (kind.is_string() ? kind.get<std::string>() : std::string()),
             "the kind {} became \"{}\"", kind.dump(), read->kind);
  Json args = plain.contains("args") ? plain["args"] : Json::object();
  FUZZ_CHECK(read->args == args, "the arguments {} became {}", args.dump(), read->args.dump());
  FUZZ_CHECK(!velmo::nests_deeper_than(read->args), "the arguments nest too deep");
}

}  // namespace

int main(int argc, char** argv) {
  return velmo::fuzz::run(argc, argv,
                          {.name = "page_message",
                           .one = one,
                           .dictionary = {"{", "}", "[", "]", ",", ":", "\"", "\"kind\"",
                                          "\"name\"", "\"args\"", "\"command\"", "\"shell\"",
                                          "\"bootstrap\"", "\"save_config\"", "\"config\"",
                                          "\"window.minimize\"", "null", "true", "1", "\\u0000",
                                          "\\\"", "[[[[[[[[", "]]]]]]]]", "{\"a\":"},
                           .max_len = 8192});
}

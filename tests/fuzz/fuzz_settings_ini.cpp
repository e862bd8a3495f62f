// settings.ini changed key by key: the input is the file's text, then a zero byte, then the
// changes, two bytes each (which setting, which of its choices or "default"). Every line the
// launcher does not know is kept as it was, the reader sees what the writer wrote, and saving
// the same changes again changes nothing.
#include <string>
#include <vector>

#include "fuzz/driver.hpp"
#include "main/text.hpp"
#include "settings/setting_specs.hpp"
#include "settings/settings_ini.hpp"

namespace {

// Lines without their line ends: CR LF, LF, or a lone CR, as settings.ini ends them.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    out.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    end += text.substr(end).starts_with("\r\n") ? 2 : 1;
    text.remove_prefix(end);
  }
  return out;
}

bool is_setting_line(std::string_view line) {
  auto kv = velmo::parse_ini_line(line);
  return kv && velmo::find_setting(kv->first) != nullptr;
}

void one(std::string_view input) {
  std::string_view text = input.substr(0, input.find('\0'));
  std::string_view coded = input.size() > text.size() ? input.substr(text.size() + 1) : "";
  // The launcher refuses a file that is not UTF-8 before it changes anything.
  if (!velmo::is_valid_utf8(text)) return;
  // A byte-order mark at the start of a later line (files joined together) is left out: once the
  // lines before it are gone it leads the file, and the reader skips it there.
  for (std::size_t at = text.find("\xEF\xBB\xBF"); at != std::string_view::npos;
       at = text.find("\xEF\xBB\xBF", at + 1)) {
    if (at > 0 && (text[at - 1] == '\n' || text[at - 1] == '\r')) return;
  }

  const auto& specs = velmo::setting_specs();
  velmo::SettingChanges changes;
  for (std::size_t i = 0; i + 1 < coded.size(); i += 2) {
    const auto& row = specs[static_cast<unsigned char>(coded[i]) % specs.size()];
    std::size_t pick = static_cast<unsigned char>(coded[i + 1]) % (row.choices.size() + 1);
    changes[std::string(row.key)] =
        pick == row.choices.size() ? std::string("default") : std::string(row.choices[pick].text);
  }

  auto saved = velmo::apply_setting_changes(text, changes);
  FUZZ_CHECK(saved, "changes of known settings to their own choices were refused: {}",
             saved.error().text());
  FUZZ_CHECK(velmo::is_valid_utf8(*saved), "the saved text is not UTF-8");

  auto again = velmo::apply_setting_changes(*saved, changes);
  FUZZ_CHECK(again && *again == *saved, "a second save of the same changes changed the file");

  auto values = velmo::parse_game_settings(*saved);
  for (const auto& [key, value] : changes) {
    const auto* row = velmo::find_setting(key);
    auto read = values.find(key);
    if (value == "default" && !row->launch_only()) {
      FUZZ_CHECK(read == values.end(), "{} was set to default but reads back as {}", key,
                 read->second);
    } else {
      auto expected = velmo::normalize_setting_value(*row, value);
      FUZZ_CHECK(read != values.end() && expected && read->second == *expected,
                 "{} was saved as {} but reads back as {}", key, value,
                 read == values.end() ? std::string("nothing") : read->second);
    }
  }

  // The lines the launcher does not know come through unchanged and in their order.
  // A byte-order mark stays in front of the file, not of its first line; the reader skips every
  // mark at the start, as the writer does.
  auto without_mark = [](std::string_view t) {
    while (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
    return t;
  };
  FUZZ_CHECK(text.starts_with("\xEF\xBB\xBF") == saved->starts_with("\xEF\xBB\xBF"),
             "the byte-order mark was not kept as it was");
  auto before = lines_of(without_mark(text));
  auto after = lines_of(without_mark(*saved));
  std::size_t at = 0;
  for (const auto& line : before) {
    if (is_setting_line(line)) continue;
    while (at < after.size() && after[at] != line) ++at;
    FUZZ_CHECK(at < after.size(), "the line \"{}\" was lost or changed", line);
    ++at;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return velmo::fuzz::run(
      argc, argv,
      {.name = "settings_ini",
       .one = one,
       .dictionary = {"\n", "\r\n", "\r", "=", " = ", "#", ";", "[picture]", "[untested]",
                      "[Picture]", "\xEF\xBB\xBF", "upscaler", "dlss", "default", "language",
                      "texture_level_bias", "\t", "\xC2\xA0", "\xE3\x80\x80", std::string(1, '\0')},
       .max_len = 4096});
}

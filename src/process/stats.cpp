/*
 * Converts the statistics record between memory, the text of launcher-stats.json and the JSON sent
 * to the page. Reading runs from the file's bytes through the strict parser into stats_from, and a
 * failure at any step yields an empty record, so callers have no error to handle. The reader and
 * the file writer share kStatsKeys and pair names with fields by index, so their tables must keep
 * one order.
 */
#include "process/stats.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "main/text.hpp"
#include "process/clock.hpp"
#include "settings/json_tree.hpp"

namespace velmo {
namespace fs = std::filesystem;

std::uint64_t unix_seconds_of(std::chrono::system_clock::time_point t) {
  // The cast drops the fraction, so 1.9 seconds give 1. A clock set before 1970 gives a count
  // below zero, which becomes 0 instead of wrapping to a huge unsigned number.
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

const Clock& Clock::system() {
  // Built on first use, which the language makes thread-safe, and alive until the program ends, so
  // the returned reference may be kept. Wall time serves stamps that are stored; the steady clock
  // serves spans, as adjusting the system time does not move it.
  static const Clock clock{
      [] { return unix_seconds_of(std::chrono::system_clock::now()); },
      [] { return std::chrono::steady_clock::now(); },
  };
  return clock;
}

namespace {

bool same_seconds(const std::optional<double>& a, const std::optional<double>& b) {
  // Two absent values are equal, but an absent value differs from 0.
  if (!a || !b) return !a && !b;
  return *a == *b;  // NaN compares unequal, even to itself
}

using settings::JsonNode;
using Step = settings::json_read::Step;
using Fail = settings::json_read::Fail;

Step read_count(const JsonNode& n, std::optional<std::uint64_t>& out) {
  // null is accepted and leaves `out` as it was, which is empty in a fresh record. The writer
  // produces null for an absent count, so this is needed to read its own files.
  if (n.type == JsonNode::Type::null) return {};
  if (n.type != JsonNode::Type::whole) return Fail("a count must be a whole number from 0");
  out = n.whole;
  return {};
}

// Unlike counts, seconds take every number type the parser tells apart: 12, -1 and 12.5 all read,
// each converted to double.
Step read_seconds(const JsonNode& n, std::optional<double>& out) {
  switch (n.type) {
    case JsonNode::Type::null: return {};
    case JsonNode::Type::whole: out = static_cast<double>(n.whole); return {};
    case JsonNode::Type::negative: out = static_cast<double>(n.negative); return {};
    case JsonNode::Type::fraction: out = n.fraction; return {};
    default: return Fail("seconds must be a number");
  }
}

// The order matches the members of PreparedFor, because read_prepared fills them by index.
constexpr std::array<std::string_view, 4> kPreparedKeys = {"exeSha256", "gpu", "driver",
                                                           "cacheDir"};
// Positions carry meaning: 4 and 5 are seconds, 10 is the setup and the rest are counts. Moving a
// key means moving its entry in `counts` and in the values of stats_file_text, and adjusting the
// index tests in stats_from.
constexpr std::array<std::string_view, 11> kStatsKeys = {
    "known",         "madeBefore",          "bad",         "ready",      "lastCheckSecs",
    "lastFullPrecompileSecs", "lastFullPrecompileAt", "lastFullPrecompileMade",
    "lastStartAt",   "lastStopAt",          "preparedFor"};

Step read_prepared(const JsonNode& n, std::optional<PreparedFor>& out) {
  if (n.type == JsonNode::Type::null) return {};
  if (n.type != JsonNode::Type::object) return Fail("preparedFor must be an object");
  // Optional texts tell a missing member from an empty one. An empty cacheDir is valid, as
  // prepared_for_of writes it when no folder is known.
  std::array<std::optional<std::string>, 4> texts;
  auto read = settings::json_read::record(n, "struct PreparedFor", kPreparedKeys,
                                          [&](size_t i, const JsonNode& v) -> Step {
                                            if (v.type != JsonNode::Type::string) {
                                              return Fail("preparedFor holds texts");
                                            }
                                            texts[i] = v.text;
                                            return {};
                                          });
  if (!read) return read;
  for (const auto& t : texts) {
    if (!t) return Fail("preparedFor lacks a member");
  }
  out = PreparedFor{*texts[0], *texts[1], *texts[2], *texts[3]};
  return {};
}

std::optional<Stats> stats_from(const JsonNode& root) {
  Stats s;
  // Each count key points at its field; nullptr marks the three keys of another type. So
  // lastStartAt, key 8, goes through counts[8] to read_count, while key 10 passes both index tests
  // and reaches read_prepared.
  std::array<std::optional<std::uint64_t>*, 11> counts = {
      &s.known,       &s.madeBefore, &s.bad,    &s.ready,    nullptr, nullptr,
      &s.lastFullPrecompileAt, &s.lastFullPrecompileMade, &s.lastStartAt, &s.lastStopAt, nullptr};
  auto read = settings::json_read::record(root, "struct Stats", kStatsKeys,
                                          [&](size_t i, const JsonNode& v) -> Step {
                                            if (counts[i]) return read_count(v, *counts[i]);
                                            if (i == 4) return read_seconds(v, s.lastCheckSecs);
                                            if (i == 5) {
                                              return read_seconds(v, s.lastFullPrecompileSecs);
                                            }
                                            return read_prepared(v, s.preparedFor);
                                          });
  // One bad member discards the whole record, including the fields already read into `s`.
  if (!read) return std::nullopt;
  return s;
}

std::string json_string(std::string_view text) {
  // The arguments ask for compact output with UTF-8 kept unescaped. Invalid bytes become the
  // replacement character; the library's default handler would throw instead.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false,
                                                nlohmann::json::error_handler_t::replace);
}

std::string count_text(const std::optional<std::uint64_t>& v) {
  return v ? std::to_string(*v) : "null";
}

// The shortest text that reads back to the same value; an integral value keeps ".0".
std::string seconds_text(const std::optional<double>& v) {
  // JSON has no notation for NaN or infinity, so these are written as null and read back as
  // absent.
  if (!v || !std::isfinite(*v)) return "null";
  std::array<char, 64> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), *v);
  std::string out(buf.data(), ec == std::errc() ? end : buf.data());
  // 12 seconds come out of to_chars as "12" and become "12.0", while "12.5" and "1e+30" already
  // show that they are not whole numbers and stay unchanged.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

}  // namespace

bool stats_equal(const Stats& a, const Stats& b) {
  // The fields are listed by hand, so one added to Stats must be added here as well, or a change
  // in it goes unnoticed.
  return a.known == b.known && a.madeBefore == b.madeBefore && a.bad == b.bad &&
         a.ready == b.ready && same_seconds(a.lastCheckSecs, b.lastCheckSecs) &&
         same_seconds(a.lastFullPrecompileSecs, b.lastFullPrecompileSecs) &&
         a.lastFullPrecompileAt == b.lastFullPrecompileAt &&
         a.lastFullPrecompileMade == b.lastFullPrecompileMade && a.lastStartAt == b.lastStartAt &&
         a.lastStopAt == b.lastStopAt && a.preparedFor == b.preparedFor;
}

Stats parse_stats(std::string_view text) {
  // Drops a UTF-8 byte order mark, which an editor may have put in front, before the strict parser
  // sees the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto root = settings::parse_json_strict(text);
  if (!root) return {};
  return stats_from(*root).value_or(Stats{});
}

Stats load_stats(const fs::path& folder) {
  auto bytes = read_file_bytes(folder / kStatsFileName);
  // A missing file, as before the first save, reads the same as an empty record.
  if (!bytes) return {};
  return parse_stats(*bytes);
}

std::string stats_file_text(const Stats& s) {
  std::string prepared = "null";
  if (s.preparedFor) {
    const auto& p = *s.preparedFor;
    // Doubled braces are fmt's escape for a single one. The members are indented by four spaces
    // and the closing brace by two, because this text is placed after a key of the outer object.
    prepared = fmt::format(
        "{{\n    \"exeSha256\": {},\n    \"gpu\": {},\n    \"driver\": {},\n    \"cacheDir\": {}\n  }}",
        json_string(p.exeSha256), json_string(p.gpu), json_string(p.driver),
        json_string(p.cacheDir));
  }
  const std::array<std::string, 11> values = {
      count_text(s.known),
      count_text(s.madeBefore),
      count_text(s.bad),
      count_text(s.ready),
      seconds_text(s.lastCheckSecs),
      seconds_text(s.lastFullPrecompileSecs),
      count_text(s.lastFullPrecompileAt),
      count_text(s.lastFullPrecompileMade),
      count_text(s.lastStartAt),
      count_text(s.lastStopAt),
      prepared,
  };
  std::string out = "{\n";
  for (size_t i = 0; i < values.size(); ++i) {
    // The index pairs each value with its key, and the comma is left out after the last one: of 11
    // values, index 10 gets none.
    out += fmt::format("  \"{}\": {}{}\n", kStatsKeys[i], values[i], i + 1 < values.size() ? "," : "");
  }
  out += "}";
  return out;
}

// The ordered JSON type keeps the members in the order given here; the plain one would sort them
// by name.
nlohmann::ordered_json stats_json(const Stats& s) {
  using J = nlohmann::ordered_json;
  auto count = [](const std::optional<std::uint64_t>& v) { return v ? J(*v) : J(nullptr); };
  auto seconds = [](const std::optional<double>& v) {
    return v && std::isfinite(*v) ? J(*v) : J(nullptr);
  };
  J prepared = nullptr;
  if (s.preparedFor) {
    // The library throws when it serializes invalid UTF-8, so the texts are repaired before they
    // enter the event.
    prepared = {{"exeSha256", to_valid_utf8(s.preparedFor->exeSha256)},
                {"gpu", to_valid_utf8(s.preparedFor->gpu)},
                {"driver", to_valid_utf8(s.preparedFor->driver)},
                {"cacheDir", to_valid_utf8(s.preparedFor->cacheDir)}};
  }
  return {
      {"known", count(s.known)},
      {"madeBefore", count(s.madeBefore)},
      {"bad", count(s.bad)},
      {"ready", count(s.ready)},
      {"lastCheckSecs", seconds(s.lastCheckSecs)},
      {"lastFullPrecompileSecs", seconds(s.lastFullPrecompileSecs)},
      {"lastFullPrecompileAt", count(s.lastFullPrecompileAt)},
      {"lastFullPrecompileMade", count(s.lastFullPrecompileMade)},
      {"lastStartAt", count(s.lastStartAt)},
      {"lastStopAt", count(s.lastStopAt)},
      {"preparedFor", std::move(prepared)},
  };
}

void write_and_announce_stats(const fs::path& folder, const Stats& s, const App& app,
                              const ReplaceOps& ops) {
  (void)write_file_atomically(folder / kStatsFileName, stats_file_text(s), ops);
  // Building the JSON is inside the try along with sending it, so an exception from either ends
  // here and a lost announcement does not stop the running operation.
  try {
    app.emit(kLauncherStatsEvent, stats_json(s));
  } catch (...) {
  }
}

}  // namespace velmo

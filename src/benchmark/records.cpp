/*
 * Turns the JSON of benchmark requests, run metadata and tool reports into structs, and turns
 * metadata, summaries and passes back into JSON. Text is first parsed to a JsonNode tree, and a
 * request that is already parsed is converted to one, so that all of them go through read_record.
 * Each reader gives it a list of keys and a callback that stores the value by the key's index, so
 * the two must stay in the same order. The first error stops the reading and travels up as a Step.
 * File readers drop that message and answer with nothing.
 */
#include "benchmark/records.hpp"

#include <array>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "main/file_helpers.hpp"
#include "platform/file.hpp"
#include "settings/json_tree.hpp"

namespace velmo::benchmark {
namespace fs = std::filesystem;

namespace {

using settings::JsonNode;
using Type = JsonNode::Type;
namespace jr = settings::json_read;
using Step = jr::Step;
using Fail = jr::Fail;

// Reads a record: `field(i, value)` for each field given, then the first required field that
// was not given fails, as "missing field" for an object and as a length error for an array.
template <size_t N, class F>
Step read_record(const JsonNode& n, std::string_view name, const std::array<std::string_view, N>& keys,
                 const std::array<bool, N>& required, std::size_t array_min, F&& field) {
  // Marks the keys that came, for the check of missing fields below. An error in a value that is
  // present returns first, so it hides a missing field.
  std::array<bool, N> seen{};
  auto read = jr::record(n, name, std::span<const std::string_view>(keys), [&](size_t i, const JsonNode& v) {
    seen[i] = true;
    return field(i, v);
  });
  if (!read) return read;
  if (n.type == Type::array) {
    // The message names all N fields even where fewer suffice: a report array of 3 items fails
    // against the minimum of 4 but reads "expected struct Report with 5 elements".
    if (n.items.size() < array_min) {
      return Fail(fmt::format("invalid length {}, expected {} with {} element{}{}", n.items.size(), name, N,
                              N == 1 ? "" : "s", jr::where(n)));
    }
    return {};
  }
  // Goes in key order, so with several fields missing the earliest in `keys` is the one named.
  for (size_t i = 0; i < N; ++i) {
    if (required[i] && !seen[i]) return Fail(fmt::format("missing field `{}`{}", keys[i], jr::where(n)));
  }
  return {};
}

// Null clears the value and text replaces it; on an error `out` keeps what it had.
Step optional_text(const JsonNode& n, std::optional<std::string>& out) {
  if (n.type == Type::null) {
    out.reset();
    return {};
  }
  std::string s;
  if (auto r = jr::text(n, s); !r) return r;
  out = std::move(s);
  return {};
}

// Takes every JSON number form, so 60, -1 and 59.9 all read. Whole numbers beyond 2^53 may be
// rounded, as a double cannot hold them all.
Step number(const JsonNode& n, double& out) {
  switch (n.type) {
    case Type::whole: out = static_cast<double>(n.whole); return {};
    case Type::negative: out = static_cast<double>(n.negative); return {};
    case Type::fraction: out = n.fraction; return {};
    default: return jr::invalid_type(n, "f64");
  }
}

// A JSON array read item by item.
template <class T, class F>
Step read_list(const JsonNode& n, std::vector<T>& out, F&& one) {
  if (n.type != Type::array) return jr::invalid_type(n, "a sequence");
  // Old items go first, and items are added as they are read, so a failure leaves the ones before
  // it in `out`. Callers must drop the result on an error.
  out.clear();
  for (const auto& item : n.items) {
    T value;
    if (auto s = one(item, value); !s) return s;
    out.push_back(std::move(value));
  }
  return {};
}

// Keys are free here, unlike in a record, but each value must be text.
Step text_map(const JsonNode& n, std::map<std::string, std::string>& out) {
  if (n.type != Type::object) return jr::invalid_type(n, "a map");
  out.clear();
  for (const auto& [key, value] : n.members) {
    std::string s;
    if (auto r = jr::text(value, s); !r) return r;
    out[key] = std::move(s);  // a repeated key: the last value wins
  }
  return {};
}

// Null means no summary. The numbers are gathered in a local and copied out only when all three
// were read, so an error never leaves a half-filled summary.
Step read_summary(const JsonNode& n, std::optional<Summary>& out) {
  if (n.type == Type::null) {
    out.reset();
    return {};
  }
  static constexpr std::array<std::string_view, 3> keys = {"fps_mean", "frametime_p95_ms", "frametime_p99_ms"};
  Summary s;
  // Same order as `keys`: the index from read_record picks the target.
  std::array<double*, 3> fields = {&s.fps_mean, &s.frametime_p95_ms, &s.frametime_p99_ms};
  auto r = read_record(n, "struct Summary", keys, {true, true, true}, 3,
                       [&](size_t i, const JsonNode& v) { return number(v, *fields[i]); });
  if (!r) return r;
  out = s;
  return {};
}

// An object may leave out `summary`, which then stays unset, but the array form needs both items,
// with null for no summary.
Step read_pass(const JsonNode& n, Pass& out) {
  static constexpr std::array<std::string_view, 2> keys = {"name", "summary"};
  return read_record(n, "struct Pass", keys, {true, false}, 2, [&](size_t i, const JsonNode& v) {
    return i == 0 ? jr::text(v, out.name) : read_summary(v, out.summary);
  });
}

// Takes only the hash out of the track object. With a single key the index carries nothing and is
// ignored.
Step read_track(const JsonNode& n, std::string& sha) {
  static constexpr std::array<std::string_view, 1> keys = {"sha256"};
  return read_record(n, "struct Track", keys, {true}, 1, [&](size_t, const JsonNode& v) { return jr::text(v, sha); });
}

template <class T, class Read>
std::optional<T> parse_whole(std::string_view bytes, std::string* message, Read&& read) {
  // Fails in two stages, first on text that is not valid JSON and then on a tree that does not fit
  // the record. Both put their text in `message` when the caller gave one.
  auto tree = settings::parse_json_strict(bytes);
  if (!tree) {
    if (message) *message = tree.error();
    return std::nullopt;
  }
  // Starts from the struct's defaults, which is what an optional field keeps when its key is
  // absent.
  T out;
  if (auto r = read(*tree, out); !r) {
    if (message) *message = r.error();
    return std::nullopt;
  }
  return out;
}

bool is_plain_folder(const fs::path& p) {
  platform::EntryInfo info;
  // entry_info answers with an error that tests true on failure, so an entry that cannot be
  // examined counts as no folder.
  return !platform::entry_info(p, info) && info.kind == platform::EntryInfo::Kind::folder;
}

// The request's records refuse more values than fields in their array form.
template <size_t N>
Step fewer_items(const JsonNode& n) {
  // Looks only at arrays, and before any field is read. A request of 7 items fails here with
  // "invalid length 7", whatever the items hold.
  if (n.type == Type::array && n.items.size() > N) {
    return Fail(fmt::format("invalid length {}, expected fewer elements in array", n.items.size()));
  }
  return {};
}

// All five fields are required in both forms, so a variant array must hold exactly 5 items.
Step read_variant(const JsonNode& n, Variant& v) {
  static constexpr std::array<std::string_view, 5> keys = {"resolution", "profile", "upscaler", "upscalerMode",
                                                           "textureDetail"};
  if (auto s = fewer_items<5>(n); !s) return s;
  std::array<std::string*, 5> fields = {&v.resolution, &v.profile, &v.upscaler, &v.upscalerMode, &v.textureDetail};
  return read_record(n, "struct Variant", keys, {true, true, true, true, true}, 5,
                     [&](size_t i, const JsonNode& x) { return jr::text(x, *fields[i]); });
}

}  // namespace

std::expected<Request, std::string> decode_request(const nlohmann::ordered_json& value) {
  // The page's value becomes the same kind of tree that file text gives, so requests and files
  // share the readers above.
  JsonNode n = settings::json_node_from(value);
  static constexpr std::array<std::string_view, 6> keys = {"track", "repeats", "warmup", "uncapped", "note",
                                                           "variants"};
  if (auto s = fewer_items<6>(n); !s) return std::unexpected(s.error());
  Request r;
  auto read = read_record(n, "struct Request", keys, {true, true, true, true, true, true}, 6,
                          [&](size_t i, const JsonNode& v) -> Step {
                            switch (i) {
                              case 0: return jr::text(v, r.track);
                              // Only the range of a byte is checked here; run_benchmark narrows it
                              // to 1, 3 or 5.
                              case 1: return jr::whole(v, 255, "u8", r.repeats);
                              case 2: return jr::flag(v, r.warmup);
                              case 3: return jr::flag(v, r.uncapped);
                              case 4: return jr::text(v, r.note);
                              default: return read_list(v, r.variants, read_variant);
                            }
                          });
  if (!read) return std::unexpected(read.error());
  return r;
}

// A new field must be added to `keys`, to `required` at the same position and to the switch, and
// to metadata_json so that it is written too. The three false entries are duration, message and
// adapter. The array form needs all 15 items, with null for those.
std::optional<Metadata> parse_metadata(std::string_view bytes, std::string* message) {
  return parse_whole<Metadata>(bytes, message, [](const JsonNode& n, Metadata& m) {
    static constexpr std::array<std::string_view, 15> keys = {
        "batch", "variant", "repeat", "warmup", "warmed", "started", "duration", "track",
        "note",  "status",  "message", "settings", "velmo", "nevrel", "adapter"};
    static constexpr std::array<bool, 15> required = {true, true, true, true, true, true, false, true,
                                                      true, true, false, true, true, true, false};
    return read_record(n, "struct Metadata", keys, required, 15, [&](size_t i, const JsonNode& v) -> Step {
      switch (i) {
        case 0: return jr::text(v, m.batch);
        case 1: return jr::whole(v, UINT64_MAX, "u64", m.variant);
        case 2: return jr::whole(v, 255, "u8", m.repeat);
        case 3: return jr::flag(v, m.warmup);
        case 4: return jr::flag(v, m.warmed);
        case 5: return jr::whole(v, UINT64_MAX, "u64", m.started);
        case 6: return jr::optional_whole(v, m.duration);
        case 7: return jr::text(v, m.track);
        case 8: return jr::text(v, m.note);
        case 9: return jr::text(v, m.status);
        case 10: return optional_text(v, m.message);
        case 11: return text_map(v, m.settings);
        case 12: return jr::text(v, m.velmo);
        case 13: return jr::text(v, m.nevrel);
        default: return optional_text(v, m.adapter);
      }
    });
  });
}

// In an object `reason`, `summary` and `passes` may be missing. In an array the first two still
// need their places, because position alone tells the fields apart.
std::optional<Report> parse_report(std::string_view bytes, std::string* message) {
  return parse_whole<Report>(bytes, message, [](const JsonNode& n, Report& r) {
    static constexpr std::array<std::string_view, 5> keys = {"status", "reason", "track", "summary", "passes"};
    // `passes` may be left off the end of the array form.
    return read_record(n, "struct Report", keys, {true, false, true, false, false}, 4,
                       [&](size_t i, const JsonNode& v) -> Step {
                         switch (i) {
                           case 0: return jr::text(v, r.status);
                           case 1: return optional_text(v, r.reason);
                           case 2: return read_track(v, r.track_sha256);
                           case 3: return read_summary(v, r.summary);
                           default: return read_list(v, r.passes, read_pass);
                         }
                       });
  });
}

// A missing file and a malformed one give the same empty answer.
std::optional<Report> read_run_report(const fs::path& file) {
  auto bytes = read_file_bytes(file);
  if (!bytes) return std::nullopt;
  return parse_report(*bytes);
}

// The folder's own iteration order decides which report is first. A subfolder without a readable
// report is passed over, and an error while listing ends the search with nothing.
std::optional<FoundReport> find_run_report(const fs::path& run_folder) {
  std::error_code ec;
  fs::directory_iterator it(run_folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!is_plain_folder(it->path())) continue;
    if (auto report = read_run_report(it->path() / "run.json")) return FoundReport{std::move(*report), it->path()};
  }
  return std::nullopt;
}

// The JSON type keeps insertion order, so the order of these lines is the order in the file.
// Absent optionals are written as null, which parse_metadata reads back as absent. The settings
// come out sorted by key, as the map holds them.
Json metadata_json(const Metadata& m) {
  auto optional = [](const auto& v) { return v ? Json(*v) : Json(nullptr); };
  Json settings = Json::object();
  for (const auto& [k, v] : m.settings) settings[k] = v;
  Json j;
  j["batch"] = m.batch;
  j["variant"] = m.variant;
  j["repeat"] = m.repeat;
  j["warmup"] = m.warmup;
  j["warmed"] = m.warmed;
  j["started"] = m.started;
  j["duration"] = optional(m.duration);
  j["track"] = m.track;
  j["note"] = m.note;
  j["status"] = m.status;
  j["message"] = optional(m.message);
  j["settings"] = std::move(settings);
  j["velmo"] = m.velmo;
  j["nevrel"] = m.nevrel;
  j["adapter"] = optional(m.adapter);
  return j;
}

// Gives null for no summary, which read_summary accepts again.
Json summary_json(const std::optional<Summary>& s) {
  if (!s) return nullptr;
  Json j;
  j["fps_mean"] = s->fps_mean;
  j["frametime_p95_ms"] = s->frametime_p95_ms;
  j["frametime_p99_ms"] = s->frametime_p99_ms;
  return j;
}

// The `summary` key is written even when it is null, so that readers find the same keys in every
// pass.
Json pass_json(const Pass& p) {
  Json j;
  j["name"] = p.name;
  j["summary"] = summary_json(p.summary);
  return j;
}

}  // namespace velmo::benchmark

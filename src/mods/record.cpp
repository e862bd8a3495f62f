/*
 * Turns the installed-mods record from JSON into a Manifest and back, and supplies the folder
 * operations and path rules around it. Reading goes from bytes through the strict JSON tree to the
 * Manifest, which is handed out once its recorded paths have passed check_mod_path. Writing goes
 * the other way, through manifest_text and write_mods_file, so the old file stays in place until a
 * complete new one is renamed over it. ModFileOps uses a caller's function where one is set and
 * the file system otherwise, and both report failure as a FileError.
 */
#include "mods/record.hpp"

#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "main/entry_name.hpp"
#include "main/file_helpers.hpp"
#include "mods/json_records.hpp"
#include "platform/text_case.hpp"

namespace velmo::mods {

namespace fs = std::filesystem;
namespace jr = settings::json_read;

namespace {

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

platform::FileError from_ec(const std::error_code& ec) {
  if (!ec) return {};
  return {ec.value() == 0 ? 1 : ec.value(), ec.message()};
}

Step read_written(const JsonNode& n, Written& out) {
  // The callback's index is the position in the field list, so 0 is path and 1 is sha256;
  // reordering the list means changing the callback too.
  return read_fields(n, "Written", {{"path"}, {"sha256"}}, Unlisted::skip,
                     [&](size_t i, const JsonNode& v) { return jr::text(v, i == 0 ? out.path : out.sha256); });
}

Step read_installed(const JsonNode& n, Installed& out) {
  // A record without dirs is accepted and leaves the list empty, while a missing version or files
  // refuses it.
  return read_fields(n, "Installed", {{"version"}, {"files"}, {"dirs", false}}, Unlisted::skip,
                     [&](size_t i, const JsonNode& v) -> Step {
                       if (i == 0) return jr::text(v, out.version);
                       if (i == 1) return read_list(v, out.files, read_written);
                       return read_texts(v, out.dirs);
                     });
}

// An id given twice: the later entry counts.
Step read_installed_map(const JsonNode& n, std::map<std::string, Installed>& out) {
  if (n.type != JsonNode::Type::object) return jr::invalid_type(n, "a map");
  for (const auto& [id, value] : n.members) {
    Installed entry;
    if (auto s = read_installed(value, entry); !s) return s;
    out[id] = std::move(entry);
  }
  return {};
}

}  // namespace

platform::FileError ModFileOps::make_dir(const fs::path& p) const {
  if (create_dir) return create_dir(p);
  std::error_code ec;
  // create_directory returns false without an error when the folder is already there. Reporting
  // that as EEXIST lets success mean that this very call created the folder.
  if (!fs::create_directory(p, ec) && !ec) return {EEXIST, "The folder already exists"};
  return from_ec(ec);
}

platform::FileError ModFileOps::delete_file(const fs::path& p) const {
  if (remove_file) return remove_file(p);
  std::error_code ec;
  // A path that is already gone sets no error, so deleting it counts as success and a repeated
  // removal can go on.
  fs::remove(p, ec);
  return from_ec(ec);
}

platform::FileError ModFileOps::delete_empty_dir(const fs::path& p) const {
  if (remove_dir) return remove_dir(p);
  std::error_code ec;
  // fs::remove deletes an empty folder only, and fails on one that holds anything.
  fs::remove(p, ec);
  return from_ec(ec);
}

Result<fs::path> check_mod_path(std::string_view text) {
  auto path = entry_name_path(text);
  if (path) return std::move(*path);
  if (path.error() == EntryNameFault::too_long) {
    return fail(fmt::format("`{}` is a name too long for this system", text));
  }
  return fail(fmt::format("`{}` is not a path inside the mods folder", text));
}

std::string mod_path_key(const fs::path& relative) {
  std::string key;
  // Iterating the path drops the separators, so on Windows a\b\c.txt gives a/b/c.txt. The parts
  // are taken as UTF-8, whatever the system's own path encoding.
  for (const fs::path& part : relative) {
    if (!key.empty()) key += '/';
    auto u8 = part.u8string();
    key.append(u8.begin(), u8.end());
  }
  return key;
}

std::string key_for_comparison(std::string_view key) { return platform::unicode_lower(key); }

Result<Manifest> parse_mods_manifest(std::string_view text, const fs::path& file) {
  auto reading = [&](std::string why) {
    return fail(Error(std::move(why)).context(fmt::format(fmt::runtime(texts::reading_mods_record), display_path(file))));
  };
  auto tree = settings::parse_json_strict(text);
  if (!tree) return reading(tree.error());
  Manifest record;
  std::uint64_t schema = 0;
  auto read = read_fields(*tree, "Manifest", {{"schema"}, {"mods"}}, Unlisted::skip,
                          [&](size_t i, const JsonNode& v) -> Step {
                            // Read into 64 bits but bounded by UINT32_MAX, which the narrowing
                            // cast below relies on.
                            if (i == 0) return jr::whole(v, UINT32_MAX, "u32", schema);
                            return read_installed_map(v, record.mods);
                          });
  if (!read) return reading(read.error());
  record.schema = static_cast<std::uint32_t>(schema);
  // One bad path in any mod refuses the whole record, because these paths are later joined to the
  // mods folder to hash or delete files.
  for (const auto& [id, entry] : record.mods) {
    for (const Written& w : entry.files) {
      if (auto p = check_mod_path(w.path); !p) return fail(p.error());
    }
    for (const std::string& d : entry.dirs) {
      if (auto p = check_mod_path(d); !p) return fail(p.error());
    }
  }
  return record;
}

Result<Manifest> read_mods_manifest(const fs::path& mods_folder) {
  fs::path file = mods_folder / kRecordName;
  auto bytes = read_file_bytes(file);
  if (!bytes) {
    // Only a missing file means that nothing is installed. Any other read failure must stay an
    // error, or the next write would replace a record that still lists mods.
    if (is_not_found(bytes.error())) return Manifest{};
    return fail(bytes.error().context(fmt::format(fmt::runtime(texts::reading), display_path(file))));
  }
  return parse_mods_manifest(*bytes, file);
}

std::string manifest_text(const Manifest& record) {
  nlohmann::ordered_json root;
  root["schema"] = record.schema;
  auto& mods = root["mods"] = nlohmann::ordered_json::object();
  for (const auto& [id, entry] : record.mods) {
    nlohmann::ordered_json e;
    e["version"] = entry.version;
    // ordered_json keeps an object's members in a vector, so adding a key can move the earlier
    // values. This reference is therefore used up before dirs is added.
    auto& files = e["files"] = nlohmann::ordered_json::array();
    for (const Written& w : entry.files) files.push_back({{"path", w.path}, {"sha256", w.sha256}});
    e["dirs"] = entry.dirs;
    mods[id] = std::move(e);
  }
  return root.dump(2) + "\n";
}

Status write_mods_manifest(const fs::path& mods_folder, const Manifest& record, const ModFileOps& ops) {
  fs::path file = mods_folder / kRecordName;
  if (record.mods.empty()) {
    platform::EntryInfo info;
    // With no record on disk there is nothing to do, and the delete operation is not called at
    // all.
    if (auto e = platform::entry_info(file, info); !e && info.kind == platform::EntryInfo::Kind::missing) {
      return {};
    }
    if (auto e = ops.delete_file(file)) {
      return fail(file_error(e).context(fmt::format(fmt::runtime(texts::deleting), display_path(file))));
    }
    return {};
  }
  return write_mods_file(mods_folder, kRecordName, manifest_text(record), ops);
}

Status write_mods_file(const fs::path& mods_folder, std::string_view name, std::string_view text,
                       const ModFileOps& ops) {
  fs::path file = mods_folder / name;
  // Created in the mods folder itself, so that the rename stays on one volume and can replace the
  // target in one step.
  auto temp = TempFile::create_in(mods_folder);
  if (!temp) return fail(temp.error());
  if (auto e = temp->file().write_all(std::as_bytes(std::span(text.data(), text.size())))) {
    return fail(file_error(e));
  }
  // Flushed before the rename, so that a power cut cannot leave the final name on contents that
  // never reached the disk; closed as well, since an open handle can block a rename on Windows.
  if (auto e = temp->file().flush_to_disk()) return fail(file_error(e));
  temp->file().close();
  if (auto e = ops.rename(temp->path(), file)) {
    return fail(file_error(e).context(fmt::format(fmt::runtime(texts::writing), display_path(file))));
  }
  // Reached only after the rename succeeded; the earlier returns leave the temporary file to
  // TempFile.
  temp->keep();
  return {};
}

}  // namespace velmo::mods

/*
 * Works out where the mods folder lies and how each catalogue mod stands in it, then puts the
 * result into JSON for the page. mods_report reads the record once and passes it to mod_status for
 * every mod of the catalogue. A recorded mod is judged by hashing its files and comparing
 * versions, an unrecorded one only by whether a file it would place exists. Nothing here writes to
 * the folder. Doubt about a recorded file or a need counts against it, as changed or missing, and
 * does not fail the report.
 */
#include "mods/status.hpp"

#include <system_error>

#include "main/file_digest.hpp"
#include "main/text.hpp"
#include "mods/install.hpp"
#include "settings/validation.hpp"

namespace velmo::mods {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// What a mod that is not recorded would have put at the top level by name: its single files and
// the targets of its file rules. Folder rules name nothing.
std::vector<std::string> named_targets(const Mod& mod) {
  std::vector<std::string> out;
  for (const Asset& a : mod.assets) {
    if (!is_zip_name(a.name)) {
      // A single file lands under its own name unless the asset gives a target.
      out.push_back(a.to ? *a.to : a.name);
      continue;
    }
    for (const Rule& r : a.files) {
      if (r.from.empty() || r.from.back() == '/') continue;
      // A rule from bin/x.dll with the target plugins/y.dll names just that. With plugins/ it
      // names plugins/x.dll, and with an empty target x.dll.
      bool to_names_file = !r.to.empty() && r.to.back() != '/' && r.to.back() != '\\';
      if (to_names_file) {
        out.push_back(r.to);
      } else {
        size_t at = r.from.find_last_of("/\\");
        out.push_back(r.to + (at == std::string::npos ? r.from : r.from.substr(at + 1)));
      }
    }
  }
  return out;
}

Json texts_json(const Texts& t) {
  return Json{{"en", t.en}, {"fr", t.fr}, {"de", t.de}, {"es", t.es}, {"pt", t.pt}, {"ru", t.ru}};
}

}  // namespace

std::string_view state_json(ModState s) {
  switch (s) {
    case ModState::not_installed: return "notInstalled";
    case ModState::installed: return "installed";
    case ModState::update: return "update";
    case ModState::changed: return "changed";
    case ModState::by_hand: return "byHand";
  }
  return "notInstalled";
}

fs::path choose_mods_folder(const fs::path& core_folder) {
  fs::path here = core_folder / "mods";
  if (is_folder(here)) return here;
  // For C:\a\core the second candidate is C:\a\mods. A root folder is its own parent, so the
  // comparison avoids looking in the same place twice.
  if (core_folder.has_parent_path() && core_folder.parent_path() != core_folder) {
    fs::path above = core_folder.parent_path() / "mods";
    if (is_folder(above)) return above;
  }
  // Neither folder exists, so the answer is a path still to be created; callers cannot take its
  // existence for granted.
  return here;
}

Result<fs::path> mods_folder_for(const fs::path& taverin_exe) {
  if (auto s = validate_path("taverinExe", path_text(taverin_exe)); !s) return fail(s.error());
  fs::path core_folder = taverin_exe.parent_path();
  // A bare file name has an empty parent, which would make the mods folder relative to the working
  // directory.
  if (core_folder.empty()) return fail("The TAVERIN executable needs a parent directory");
  return choose_mods_folder(core_folder);
}

bool recorded_file_changed(const fs::path& mods_folder, const Written& file) {
  auto clean = check_mod_path(file.path);
  if (!clean) return true;
  platform::File f;
  // A true result is an error, so a file that is missing or cannot be opened counts as changed.
  if (platform::File::open_read(mods_folder / *clean, f)) return true;
  auto digest = sha256_file_limited(std::move(f), InstallLimits{}.hash_cap);
  return !digest || !equals_ignore_ascii_case(*digest, file.sha256);
}

bool need_missing(const fs::path& mods_folder, std::string_view need) {
  auto clean = check_mod_path(need);
  if (!clean) return true;
  std::error_code ec;
  // A folder of that name does not satisfy the need, and neither does a path that cannot be
  // queried.
  return !fs::is_regular_file(mods_folder / *clean, ec);
}

ModStatus mod_status(const Mod& mod, const fs::path& mods_folder, const Manifest& record,
                     std::string_view written_now) {
  ModStatus s;
  // Only a pointer is kept, and report_json follows it later, so the catalogue's Mod must outlive
  // the status.
  s.mod = &mod;
  for (const std::string& need : mod.needs) {
    if (need_missing(mods_folder, need)) s.missing_needs.push_back(need);
  }
  for (const Asset& a : mod.assets) s.size += a.size;
  s.pending = is_pending(mod);
  if (auto it = record.mods.find(mod.id); it != record.mods.end()) {
    for (const Written& w : it->second.files) {
      // Files of the mod just installed are not hashed again; every other recorded mod is read in
      // full.
      if (mod.id != written_now && recorded_file_changed(mods_folder, w)) s.changed.push_back(w.path);
    }
    // Changed files win over a version difference: recorded 1.2 against catalogue 1.3 with one
    // altered file is changed, not update. Versions are compared for equality only, so an older
    // catalogue version also reads as update.
    s.state = !s.changed.empty()                 ? ModState::changed
              : it->second.version == mod.version ? ModState::installed
                                                  : ModState::update;
    s.installed_version = it->second.version;
    return s;
  }
  // Reached only by mods the record does not hold. One existing target is enough for by_hand,
  // whatever its contents, and targets that are no valid mod path are passed over.
  for (const std::string& target : named_targets(mod)) {
    auto clean = check_mod_path(target);
    if (!clean) continue;
    std::error_code ec;
    if (fs::exists(mods_folder / *clean, ec)) {
      s.state = ModState::by_hand;
      break;
    }
  }
  return s;
}

Result<ModsReport> mods_report(const ModCatalogue& catalogue, const fs::path& mods_folder,
                               std::string_view written_now) {
  auto mods = catalogue.mods();
  if (!mods) return fail(mods.error());
  auto record = read_mods_manifest(mods_folder);
  if (!record) return fail(record.error());
  ModsReport report{mods_folder, {}};
  // The list follows the catalogue, so a recorded mod that the catalogue no longer has does not
  // appear.
  for (const Mod& m : *mods) report.mods.push_back(mod_status(m, mods_folder, *record, written_now));
  return report;
}

Json report_json(const ModsReport& report) {
  Json mods = Json::array();
  for (const ModStatus& s : report.mods) {
    const Mod& m = *s.mod;
    mods.push_back(Json{{"id", m.id},
                        {"name", m.name},
                        {"author", m.author},
                        {"kind", kind_json(m.kind)},
                        {"version", m.version},
                        {"repo", m.repo},
                        {"description", texts_json(m.description)},
                        {"needs", m.needs},
                        {"missingNeeds", s.missing_needs},
                        {"size", s.size},
                        {"pending", s.pending},
                        {"withdrawn", m.withdrawn},
                        {"state", state_json(s.state)},
                        {"installedVersion", s.installed_version ? Json(*s.installed_version) : Json(nullptr)},
                        {"changed", s.changed}});
  }
  return Json{{"folder", path_text(report.folder)}, {"mods", std::move(mods)}};
}

Json install_result_json(const ModsReport& report, const std::vector<std::string>& kept) {
  return Json{{"report", report_json(report)}, {"kept", kept}};
}

}  // namespace velmo::mods

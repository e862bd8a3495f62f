// A saves import killed at a chosen moment and the next start after it: the saves in use are
// there afterwards (the old ones or the whole new copy), nothing of the unfinished copy stays,
// and the next import goes through. Shared by the tests and bench_kill_rounds.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "main/file_helpers.hpp"
#include "pcsetup/save_import.hpp"
#include "support/kill_rounds.hpp"
#include "support/temp_dir.hpp"

namespace velmo::pcsetup::test_support {

namespace fs = std::filesystem;

class SavesKillRound {
 public:
  explicit SavesKillRound(const test::TempDir& dir) : dir_(dir) {
    for (int i = 0; i < 6; ++i) {
      dir_.write("data/7952987A/saves/user/1/SARC" + std::to_string(i) + "/0", "mine");
      dir_.write("found/7952987A/saves/user/1/SARC" + std::to_string(i) + "/0", "found");
    }
  }

  void run(test::KillPoint& point) {
    auto ops = SaveImportOps::real();
    auto copy = ops.copy_file;
    auto rename = ops.rename;
    ops.copy_file = [&point, copy](const fs::path& from, const fs::path& to) {
      point();
      return copy(from, to);
    };
    ops.rename = [&point, rename](const fs::path& from, const fs::path& to) {
      point();
      return rename(from, to);
    };
    (void)import_saves_from(dir_ / "found", dir_ / "data", ops);
  }

  std::string restart_and_check() {
    fs::path title = dir_ / "data/7952987A";
    (void)recover_saves_import(dir_ / "data");
    remove_stale_temp_files(title, fs::file_time_type::clock::now() + std::chrono::minutes(2));
    if (fs::exists(title / kSavesImportJournal)) return "the journal is still there";
    std::string in_use = saves_in_use();
    if (in_use != "mine" && in_use != "found") return "the saves in use are " + in_use;
    for (const auto& e : fs::directory_iterator(title)) {
      if (is_temp_file_name(e.path().filename().string())) return "the unfinished copy stayed";
    }
    auto again = import_saves_from(dir_ / "found", dir_ / "data");
    if (!again) return "the next import: " + again.error().text();
    if (saves_in_use() != "found") return "the next import left " + saves_in_use();
    return {};
  }

 private:
  // "mine" or "found" when every slot holds that copy whole, else what was seen.
  std::string saves_in_use() const {
    fs::path saves = dir_ / "data/7952987A/saves/user/1";
    std::string seen;
    for (int i = 0; i < 6; ++i) {
      fs::path file = saves / ("SARC" + std::to_string(i)) / "0";
      std::error_code ec;
      std::string text = fs::exists(file, ec) ? test::read_text(file) : "missing";
      if (i == 0) seen = text;
      if (text != seen) return "a mix";
    }
    return seen;
  }

  const test::TempDir& dir_;
};

}  // namespace velmo::pcsetup::test_support

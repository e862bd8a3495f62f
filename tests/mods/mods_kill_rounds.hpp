// Mod jobs killed at a chosen moment and the next start after them: an install into an empty
// folder, an update that drops, replaces and adds files, and a removal, each beside a file of
// the player's own. Shared by the tests (a handful of moments) and bench_kill_rounds (many).
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "main/file_helpers.hpp"
#include "mods/install.hpp"
#include "mods/journal.hpp"
#include "mods/mod_commands.hpp"
#include "mods/mod_fixture.hpp"
#include "support/kill_rounds.hpp"
#include "support/zip_builder.hpp"

namespace velmo::mods::test_support {

enum class ModsJob { install, update, removal };

class ModsKillRound {
 public:
  ModsKillRound(const fs::path& root, ModsJob job) : mods_(root / "mods"), job_(job) {
    fs::create_directories(mods_);
    write(mods_ / "mine.txt", "the player's own");
    v1_ = mod("v1", test::ZipBuilder().file("a.dll", "a1").file("sub/b.dll", "b1").file("shared.dll", "s1"));
    v2_ = mod("v2", test::ZipBuilder().file("shared.dll", "s2").file("sub/c.dll", "c2").file("new/deep/d.dll", "d2"));
    if (job_ != ModsJob::install) (void)install(v1_, {});
  }

  // The job itself, every file operation counted by `point`.
  void run(test::KillPoint& point) {
    ModFileOps ops = counted(point);
    if (job_ == ModsJob::removal) {
      (void)uninstall_mod("m", mods_, ops);
    } else {
      (void)install(job_ == ModsJob::install ? v1_ : v2_, ops);
    }
  }

  // What the next start does, then the jobs a player would try next. Empty when all is sound.
  std::string restart_and_check() {
    auto recovered = recover_mods_job(mods_);
    if (!recovered) return "the repair failed: " + recovered.error().text();
    remove_stale_temp_files_below(mods_, fs::file_time_type::clock::now() + std::chrono::minutes(2));
    if (auto d = disagreement(); !d.empty()) return "after the restart: " + d;
    if (auto r = install(job_ == ModsJob::install ? v1_ : v2_, {}); !r) return "the next install: " + r.error().text();
    if (auto d = disagreement(); !d.empty()) return "after the next install: " + d;
    if (auto r = uninstall_mod("m", mods_); !r) return "the next removal: " + r.error().text();
    if (auto d = disagreement(); !d.empty()) return "after the next removal: " + d;
    return {};
  }

  // The record and the folder agree: every recorded file holds what was written, every other
  // file is the player's own (untouched), and no temporary file or journal is left.
  std::string disagreement() const {
    if (fs::exists(mods_ / kJournalName)) return "the journal is still there";
    auto record = read_mods_manifest(mods_);
    if (!record) return record.error().text();
    std::set<std::string> recorded;
    for (const auto& [id, entry] : record->mods) {
      for (const Written& w : entry.files) {
        recorded.insert(w.path);
        std::error_code ec;
        if (!fs::is_regular_file(mods_ / w.path, ec) || sha256_of(test::read_text(mods_ / w.path)) != w.sha256) {
          return w.path + " does not hold what its record says";
        }
      }
    }
    for (const auto& e : fs::recursive_directory_iterator(mods_)) {
      if (!e.is_regular_file()) continue;
      std::string rel = fs::relative(e.path(), mods_).generic_string();
      if (rel == kRecordName || recorded.contains(rel)) continue;
      if (rel == "mine.txt") {
        if (test::read_text(e.path()) != "the player's own") return "the player's file was changed";
        continue;
      }
      return rel + " is in the mods folder and in no record";
    }
    if (!fs::exists(mods_ / "mine.txt")) return "the player's file is gone";
    return {};
  }

 private:
  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  Mod mod(const std::string& version, const test::ZipBuilder& zip) {
    std::string name = "m-" + version + ".zip";
    bytes_[name] = zip.bytes();
    return Mod{.id = "m", .name = "Mod M", .version = version, .assets = {asset_of(name, bytes_[name])}};
  }

  Result<std::vector<std::string>> install(const Mod& m, const ModFileOps& ops) {
    return install_mod_files(m, mods_, [&](const Asset& a) -> Result<platform::File> { return file_of(bytes_.at(a.name)); },
                             ops);
  }

  static platform::FileError from(const std::error_code& ec) {
    return ec ? platform::FileError{ec.value() ? ec.value() : 1, ec.message()} : platform::FileError{};
  }

  static ModFileOps counted(test::KillPoint& point) {
    ModFileOps ops;
    ops.rename = [&point](const fs::path& from, const fs::path& to) {
      point();
      return platform::rename_replace(from, to);
    };
    ops.create_dir = [&point](const fs::path& p) {
      point();
      std::error_code ec;
      fs::create_directory(p, ec);
      return from(ec);
    };
    auto remove = [&point](const fs::path& p) {
      point();
      std::error_code ec;
      fs::remove(p, ec);
      return from(ec);
    };
    ops.remove_file = remove;
    ops.remove_dir = remove;
    return ops;
  }

  fs::path mods_;
  ModsJob job_;
  std::map<std::string, std::string> bytes_;
  Mod v1_, v2_;
};

}  // namespace velmo::mods::test_support

// Kill rounds: each long job that changes the player's files (a mod install, a mod update, a mod
// removal, a saves import) run in a child process killed just before every one of its file
// operations in turn, then as many times more at a random moment of its run (SIGKILL after a
// random delay, inside a write as often as between two renames); after each kill the next
// start's repair runs and the folder is checked, then the next install, removal or import.
// Prints, per job, the kills and the states a restart did not repair. The goal is zero.
// scripts/kill-rounds.sh runs it.
#include <chrono>
#include <cstdio>
#include <random>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "mods/mods_kill_rounds.hpp"
#include "pcsetup/saves_kill_rounds.hpp"
#include "support/kill_rounds.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace velmo;

struct Tally {
  int kills = 0;
  int unrepaired = 0;
  std::string first;
};

template <class Round>
Tally rounds(int random_kills, const std::function<Round(const test::TempDir&)>& make) {
  int total = 0;
  std::chrono::microseconds took{};
  {
    test::TempDir dir;
    Round round = make(dir);
    test::KillPoint counting;
    auto start = std::chrono::steady_clock::now();
    round.run(counting);
    took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    total = counting.seen;
  }
  Tally t;
  auto check = [&](Round& round, const std::string& when) {
    ++t.kills;
    if (auto bad = round.restart_and_check(); !bad.empty()) {
      ++t.unrepaired;
      if (t.first.empty()) t.first = when + ": " + bad;
    }
  };
  for (int moment = 1; moment <= total; ++moment) {
    test::TempDir dir;
    Round round = make(dir);
    if (test::run_killed_at(moment, [&](test::KillPoint& p) { round.run(p); })) {
      check(round, fmt::format("killed at operation {} of {}", moment, total));
    }
  }
  std::mt19937 rng(26);
  // A child starts more slowly than the job runs in place: the range is widened to reach its end.
  std::uniform_int_distribution<long> delay(0, 3 * took.count() + 2000);
  for (int i = 0; i < random_kills; ++i) {
    test::TempDir dir;
    Round round = make(dir);
    std::chrono::microseconds after{delay(rng)};
    if (test::run_killed_after(after, [&](test::KillPoint& p) { round.run(p); })) {
      check(round, fmt::format("killed after {} us", after.count()));
    }
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int random_kills = argc > 1 ? std::atoi(argv[1]) : 200;
  using mods::test_support::ModsJob;
  using mods::test_support::ModsKillRound;
  using pcsetup::test_support::SavesKillRound;
  fmt::print("goal: 0 states a restart did not repair, for every job\n");
  int bad = 0;
  auto report = [&](const char* job, const Tally& t) {
    fmt::print("  {:<14} {:>5} kills  {:>3} not repaired{}\n", job, t.kills, t.unrepaired,
               t.first.empty() ? "" : "  (first: " + t.first + ")");
    bad += t.unrepaired;
  };
  for (auto [job, name] : {std::pair{ModsJob::install, "mod install"}, std::pair{ModsJob::update, "mod update"},
                           std::pair{ModsJob::removal, "mod removal"}}) {
    report(name, rounds<ModsKillRound>(random_kills, [job](const test::TempDir& d) { return ModsKillRound(d.path(), job); }));
  }
  report("saves import", rounds<SavesKillRound>(random_kills, [](const test::TempDir& d) { return SavesKillRound(d); }));
  return 0;
}

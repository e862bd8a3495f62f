// What the benchmarks share: the median and the range of repeated measurements, sides measured
// in alternation, the machine's load, and the row of the table that `make bench` gathers.
#pragma once

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace velmo::bench {

struct Spread {
  double median = 0, min = 0, max = 0;
};

inline Spread spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

inline double median(std::vector<double> v) { return spread(std::move(v)).median; }

// Each side once per round, in turn, so that a change of the machine's load falls on both; the
// medians of each side's measurements, in the order of the sides. A side answers a negative
// number when it failed, which ends the rounds.
inline std::vector<double> alternate(int rounds, const std::vector<std::function<double()>>& sides) {
  std::vector<std::vector<double>> taken(sides.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      const double v = sides[i]();
      if (v < 0) return {};
      taken[i].push_back(v);
    }
  }
  std::vector<double> out;
  for (auto& t : taken) out.push_back(median(std::move(t)));
  return out;
}

// The load averages and the cores, as the system tells them now.
inline std::string machine_load() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  in >> one >> five >> fifteen;
  return fmt::format("machine load {:.1f} {:.1f} {:.1f} (1, 5, 15 min) on {} cores", one, five, fifteen,
                     std::max(1u, std::thread::hardware_concurrency()));
}

// One row of the launcher's table of goals: the measure, its median ratio against the baseline
// and the goal, "≤" unless `at_least`. scripts/bench.sh gathers the lines that begin with "row |".
inline void print_row(std::string_view measure, double ratio, double goal, bool at_least = false) {
  const bool met = at_least ? ratio >= goal : ratio <= goal;
  fmt::print("row | {} | {:.2f} | goal {} {:.2f} | {} | {}\n", measure, ratio, at_least ? "≥" : "≤", goal,
             met ? "met" : "NOT MET", machine_load());
}

}  // namespace velmo::bench

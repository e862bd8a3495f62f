/*
 * Runs a target over inputs, first as they stand in the seed files and then, when a time is given,
 * as random mutations of them. The loop in run picks a corpus entry, mutates a copy, runs it under
 * an alarm and keeps it when the coverage map shows something new. The current input is published
 * in globals, because a signal or a sanitizer's death callback brings no argument that carries it,
 * and save_input reads it from there. After a run take_new_coverage must empty the map, or the
 * next run inherits its counts.
 */
#include "fuzz/driver.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>

// Given by the sanitizers' runtime when one is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace fs = std::filesystem;

namespace {

// ---- Coverage: the code under test calls this at every basic block when built with
// -fsanitize-coverage=trace-pc. Pairs of consecutive blocks count into one map, as edges.

constexpr std::size_t kMapSize = 1 << 16;
unsigned char g_map[kMapSize];
// One per thread, so blocks run by another thread do not break into this thread's chain of edges.
thread_local std::uintptr_t g_previous = 0;
bool g_coverage_seen = false;

}  // namespace

extern "C" __attribute__((no_sanitize_address, no_sanitize_undefined, no_sanitize_thread)) void
__sanitizer_cov_trace_pc() {
  // The return address lies in the block that made the call, so it serves as that block's
  // identity.
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uintptr_t block = (pc ^ (pc >> 15)) * 0x9E3779B1u;
  std::size_t edge = (block ^ g_previous) & (kMapSize - 1);
  // Without the shift a block that follows itself would give edge 0 whichever block it is, and A
  // to B would count as the same edge as B to A.
  g_previous = block >> 1;
  // The count stops at 255; wrapping round to 0 would make a busy edge look unreached.
  if (g_map[edge] != 255) ++g_map[edge];
  g_coverage_seen = true;
}

namespace velmo::fuzz {
namespace {

const Target* g_target = nullptr;
std::string g_findings = "fuzz-findings";
// Points into the caller's bytes and owns nothing; null until the first run, which save_input
// checks.
const char* g_input = nullptr;
std::size_t g_input_size = 0;
std::string g_input_name;  // the seed file being replayed, when it is one
volatile sig_atomic_t g_saved = 0;

// ---- Saving the input that broke something; written with system calls only, as the signal
// handlers call it too.

void write_text(const char* text) {
  ssize_t ignored = ::write(2, text, std::strlen(text));
  (void)ignored;
}

// Writes the current input to FINDINGS/KIND-HASH. The name depends on the bytes alone, so the same
// input failing the same way again overwrites its own file instead of adding one.
void save_input(const char* kind) {
  if (g_saved || g_input == nullptr) return;
  // Set before any work, so only the first report saves: an abort that follows a sanitizer's
  // callback finds it set and returns.
  g_saved = 1;
  std::uint64_t hash = 1469598103934665603ull;
  for (std::size_t i = 0; i < g_input_size; ++i) {
    hash = (hash ^ static_cast<unsigned char>(g_input[i])) * 1099511628211ull;
  }
  char path[4096];
  // Leaves 64 bytes for the rest of the name. The longest kind, "failure", needs 26: a slash, 7
  // letters, a dash, 16 digits and the final NUL.
  std::size_t n = std::min(g_findings.size(), sizeof path - 64);
  std::memcpy(path, g_findings.data(), n);
  path[n++] = '/';
  for (const char* k = kind; *k != '\0'; ++k) path[n++] = *k;
  path[n++] = '-';
  // From the top four bits down, which gives 16 digits with leading zeros kept.
  for (int shift = 60; shift >= 0; shift -= 4) path[n++] = "0123456789abcdef"[(hash >> shift) & 15];
  path[n] = '\0';
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    write_text("fuzz: the input could not be saved into the findings folder\n");
    return;
  }
  // One write may take only part of the bytes, so the loop goes on from where it stopped and gives
  // up on an error.
  for (std::size_t done = 0; done < g_input_size;) {
    ssize_t w = ::write(fd, g_input + done, g_input_size - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
  write_text("fuzz: the input is saved as ");
  write_text(path);
  write_text("\n");
}

void on_signal(int signal) {
  write_text(signal == SIGALRM ? "fuzz: an input ran too long\n" : "fuzz: the target crashed\n");
  if (!g_input_name.empty()) {
    write_text("fuzz: on the seed ");
    write_text(g_input_name.c_str());
    write_text("\n");
  }
  save_input(signal == SIGALRM ? "timeout" : "crash");
  // A timeout ends with status 1. Any other signal gets its default action back and is raised
  // again, so the process still dies of that signal and its parent can see which.
  if (signal == SIGALRM) _exit(1);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void on_sanitizer_death() {
  if (!g_input_name.empty()) {
    write_text("fuzz: on the seed ");
    write_text(g_input_name.c_str());
    write_text("\n");
  }
  save_input("crash");
}

void install_handlers() {
  // The symbol is weak: its address is null when no sanitizer runtime is linked in.
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(on_sanitizer_death);
  // After a stack overflow the normal stack has no room for a handler, so on_signal runs on this
  // one. It is static because it must outlive this function.
  static std::array<char, 1 << 16> alt_stack;
  stack_t ss{};
  ss.ss_sp = alt_stack.data();
  ss.ss_size = alt_stack.size();
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGABRT, &sa, nullptr);
  sigaction(SIGALRM, &sa, nullptr);
#ifndef __SANITIZE_ADDRESS__
  // With AddressSanitizer its own handlers report these, then call the death callback.
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(s, &sa, nullptr);
#endif
}

// What a person reads of an input: printable ASCII as it is, everything else escaped.
std::string shown(std::string_view input) {
  // The backslash is escaped too, so an escape in the output cannot be mistaken for input text: a
  // line feed shows as \x0a and a real backslash as \x5c.
  std::string out;
  for (unsigned char c : input.substr(0, 400)) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\x{:02x}", c);
    }
  }
  if (input.size() > 400) out += fmt::format("… ({} bytes)", input.size());
  return out;
}

void run_one(std::string_view input) {
  g_input = input.data();
  g_input_size = input.size();
  // Starts the chain of edges afresh, so the first edge does not depend on where the previous
  // input ended.
  g_previous = 0;
  g_target->one(input);
}

// ---- Mutation

using Rng = std::mt19937_64;

// A number from 0 to n - 1, or 0 when n is 0. That 0 is no valid index into an empty string, hence
// the empty checks in mutate.
std::size_t below(Rng& rng, std::size_t n) { return n == 0 ? 0 : rng() % n; }

// The length is given because the first byte is NUL, where a plain C string would end.
constexpr std::string_view kInterestingBytes =
    std::string_view("\0\xff\x7f\x80\n\r\t \"\\{}[],:=;#.-+019eE/", 29);
constexpr std::array<std::string_view, 16> kInterestingNumbers = {
    "0", "-0", "-1", "1", "255", "65536", "4294967296", "9223372036854775807",
    "18446744073709551615", "18446744073709551616", "1e309", "-1e-400", "0.5", "nan", "inf",
    "1.7976931348623157e308"};

// Changes s in place by a few random edits, which may cancel out or do nothing, as with an empty
// dictionary.
void mutate(std::string& s, Rng& rng, const std::vector<std::string>& corpus,
            const std::vector<std::string>& dictionary, std::size_t max_len) {
  // The inner draw gives a bound of 1, 2, 4 or 8, so there are 1 to 8 steps and small numbers come
  // up most.
  int steps = 1 + static_cast<int>(below(rng, std::size_t{1} << below(rng, 4)));
  for (int step = 0; step < steps; ++step) {
    std::size_t at = below(rng, s.size() + 1);
    switch (below(rng, 12)) {
      case 0:
        if (!s.empty()) s[below(rng, s.size())] ^= static_cast<char>(1u << below(rng, 8));
        break;
      case 1:
        if (!s.empty()) s[below(rng, s.size())] = static_cast<char>(rng());
        break;
      case 2: {
        char c = kInterestingBytes[below(rng, kInterestingBytes.size())];
        if (!s.empty() && below(rng, 2)) {
          s[below(rng, s.size())] = c;
        } else {
          s.insert(at, 1, c);
        }
        break;
      }
      case 3:
        if (!s.empty()) {
          std::size_t from = below(rng, s.size());
          // Mostly 1 to 8 bytes; one time in four anything up to the whole rest. erase stops at
          // the end of the string by itself.
          s.erase(from, 1 + below(rng, below(rng, 4) == 0 ? s.size() - from : 8));
        }
        break;
      case 4: {
        std::size_t n = 1 + below(rng, 8);
        for (std::size_t i = 0; i < n; ++i) s.insert(at, 1, static_cast<char>(rng()));
        break;
      }
      case 5:
        if (!s.empty()) {
          std::size_t from = below(rng, s.size());
          std::string piece = s.substr(from, 1 + below(rng, 32));
          s.insert(below(rng, s.size() + 1), piece);
        }
        break;
      case 6:
      case 7:
        if (!dictionary.empty()) {
          const std::string& word = dictionary[below(rng, dictionary.size())];
          // Odd steps overwrite when the word fits, keeping the length; the first step is number 0
          // and so inserts.
          if (step % 2 && at + word.size() <= s.size()) {
            s.replace(at, word.size(), word);
          } else {
            s.insert(at, word);
          }
        }
        break;
      case 8:
        if (!corpus.empty()) {
          const std::string& other = corpus[below(rng, corpus.size())];
          std::size_t from = below(rng, other.size() + 1);
          // Joins the head of this input to the tail of another; either part may be empty.
          s = s.substr(0, at) + other.substr(from);
        }
        break;
      case 9:
        // A piece repeated many times: deep nesting, long runs, many lines.
        if (!s.empty()) {
          std::size_t from = below(rng, s.size());
          std::string piece = s.substr(from, 1 + below(rng, 4));
          // 2 to 65 copies, or one time in eight up to 2001. The loop below also stops once the
          // run reaches max_len, as the surplus would be cut off anyway.
          std::size_t times = 2 + below(rng, below(rng, 8) == 0 ? 2000 : 64);
          std::string run;
          for (std::size_t i = 0; i < times && run.size() < max_len; ++i) run += piece;
          s.insert(from, run);
        }
        break;
      case 10:
        s.insert(at, kInterestingNumbers[below(rng, kInterestingNumbers.size())]);
        break;
      case 11:
        if (s.size() >= 2) std::swap(s[below(rng, s.size())], s[below(rng, s.size())]);
        break;
    }
    // Cut after each step, so growth does not pile up over the steps.
    if (s.size() > max_len) s.resize(max_len);
  }
}

// ---- Coverage bookkeeping: a count is kept by its order of magnitude, so a loop that runs once
// more is no news but one that runs ten times more is.

unsigned char g_seen[kMapSize];

// Gives one bit per count class: 1, 2 and 3 have their own, then 4 to 7, 8 to 15, 16 to 31, 32 to
// 127, and 128 up. The count must not be 0, which would shift by -1; take_new_coverage skips
// those.
unsigned char bucket(unsigned char count) {
  if (count <= 3) return static_cast<unsigned char>(1u << (count - 1));
  if (count < 8) return 8;
  if (count < 16) return 16;
  if (count < 32) return 32;
  if (count < 128) return 64;
  return 128;
}

// True when the last run reached an edge, or an edge's count class, not seen before.
bool take_new_coverage() {
  bool news = false;
  for (std::size_t i = 0; i < kMapSize; ++i) {
    if (g_map[i] == 0) continue;
    unsigned char b = bucket(g_map[i]);
    // An edge run 5 times sets bit 8; a later run with 6 is no news, but one with 9 sets bit 16
    // and is.
    if ((g_seen[i] & b) == 0) {
      g_seen[i] |= b;
      news = true;
    }
    g_map[i] = 0;
  }
  return news;
}

// Counts map slots, so two edges that fall into the same slot count as one.
std::size_t coverage_count() {
  return static_cast<std::size_t>(
      std::count_if(std::begin(g_seen), std::end(g_seen), [](unsigned char c) { return c != 0; }));
}

// Nothing when the file cannot be opened; an empty file gives an empty string, which is a valid
// input.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// The files named, and every regular file of the folders named, in name order.
std::vector<fs::path> input_files(const std::vector<std::string>& places) {
  std::vector<fs::path> files;
  for (const auto& place : places) {
    std::error_code ec;
    if (fs::is_directory(place, ec)) {
      std::vector<fs::path> here;
      for (const auto& entry : fs::directory_iterator(place, ec)) {
        if (entry.is_regular_file()) here.push_back(entry.path());
      }
      // A folder is listed in no fixed order; sorting makes the replay order repeatable.
      std::sort(here.begin(), here.end());
      files.insert(files.end(), here.begin(), here.end());
    } else {
      // A name that is no folder is passed on unchecked, so a missing file shows up when it is
      // read.
      files.emplace_back(place);
    }
  }
  return files;
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s SEEDS...\n"
               "       %s --seconds N [--corpus DIR] [--findings DIR] [--seed N] SEEDS...\n",
               program, program);
  return 2;
}

}  // namespace

// Prints the property and the input before saving, so the log is of use even when the file cannot
// be written.
void fail(std::string_view what) {
  std::fprintf(stderr, "fuzz %.*s: a property broke: %.*s\n", static_cast<int>(g_target->name.size()),
               g_target->name.data(), static_cast<int>(what.size()), what.data());
  if (!g_input_name.empty()) std::fprintf(stderr, "fuzz: on the seed %s\n", g_input_name.c_str());
  std::string input = shown({g_input, g_input_size});
  std::fprintf(stderr, "fuzz: the input: %s\n", input.c_str());
  save_input("failure");
  // Leaves at once, without static destructors or exit handlers.
  _exit(1);
}

int run(int argc, char** argv, const Target& target) {
  g_target = &target;
  std::optional<double> seconds;
  std::optional<std::string> corpus_dir;
  std::uint64_t seed = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  std::vector<std::string> places;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as a seed place;
    // null when there is none.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--seconds" || a == "--corpus" || a == "--findings" || a == "--seed") {
      const char* v = value();
      if (v == nullptr) return usage(argv[0]);
      if (a == "--seconds") seconds = std::atof(v);
      if (a == "--corpus") corpus_dir = v;
      if (a == "--findings") g_findings = v;
      if (a == "--seed") seed = std::strtoull(v, nullptr, 10);
    } else if (a.starts_with("--")) {
      return usage(argv[0]);
    } else {
      places.emplace_back(a);
    }
  }
  if (places.empty() && !seconds) return usage(argv[0]);
  std::error_code ec;
  // Made up front, since save_input can only create a file in a folder that exists.
  fs::create_directories(g_findings, ec);
  install_handlers();

  std::vector<std::string> corpus;
  std::size_t replayed = 0;
  for (const auto& file : input_files(places)) {
    auto bytes = read_file(file);
    // An unreadable seed fails the whole run, so a mistyped path cannot pass as a replay; an
    // unreadable corpus file below is merely skipped.
    if (!bytes) {
      std::fprintf(stderr, "fuzz %s: %s cannot be read\n", std::string(target.name).c_str(),
                   file.c_str());
      return 1;
    }
    g_input_name = file.string();
    run_one(*bytes);
    ++replayed;
    // The answer is not needed, as seeds are kept regardless; the call records their coverage so
    // that mutants must go beyond it.
    take_new_coverage();
    corpus.push_back(std::move(*bytes));
  }
  // From here on a failure must not be blamed on the last seed.
  g_input_name.clear();
  if (corpus_dir) {
    fs::create_directories(*corpus_dir, ec);
    for (const auto& file : input_files({*corpus_dir})) {
      if (auto bytes = read_file(file)) {
        run_one(*bytes);
        take_new_coverage();
        corpus.push_back(std::move(*bytes));
      }
    }
  }
  if (!seconds) {
    std::printf("fuzz %s: %zu inputs replayed, every property held\n",
                std::string(target.name).c_str(), replayed);
    return 0;
  }

  // Mutation needs something to start from; without seeds that is one empty input.
  if (corpus.empty()) corpus.emplace_back();
  Rng rng(seed);
  auto start = std::chrono::steady_clock::now();
  auto until = start + std::chrono::duration<double>(*seconds);
  // Due at once, so the first line reports the state after the replay; later ones come every ten
  // seconds or so, and one at the end.
  auto next_note = start;
  std::uint64_t runs = 0;
  std::string input;
  while (true) {
    auto now = std::chrono::steady_clock::now();
    if (now >= next_note || now >= until) {
      double spent = std::chrono::duration<double>(now - start).count();
      std::printf("fuzz %s: %llu runs (%.0f/s), %zu inputs kept, %zu edges%s\n",
                  std::string(target.name).c_str(), static_cast<unsigned long long>(runs),
                  spent > 0 ? runs / spent : 0.0, corpus.size(), coverage_count(),
                  g_coverage_seen ? "" : " (no coverage in this build: mutation only)");
      std::fflush(stdout);
      next_note = now + std::chrono::seconds(10);
      if (now >= until) break;
    }
    input = corpus[below(rng, corpus.size())];
    mutate(input, rng, corpus, target.dictionary, target.max_len);
    // Ten seconds for one input, after which on_signal saves it as a timeout. The alarm is
    // cancelled right after the run, so the bookkeeping is not timed.
    alarm(10);
    run_one(input);
    alarm(0);
    ++runs;
    if (take_new_coverage()) {
      corpus.push_back(input);
      if (corpus_dir) {
        // The same hash as in save_input, so an input carries the same 16 digits in both folders.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : input) hash = (hash ^ c) * 1099511628211ull;
        std::ofstream(fs::path(*corpus_dir) / fmt::format("{:016x}", hash), std::ios::binary)
            << input;
      }
    }
  }
  return 0;
}

}  // namespace velmo::fuzz

// A small fuzzing driver of our own (g++ has no libFuzzer). A target is one function that takes
// an input and checks properties of what the code under test makes of it.
//   fuzz_NAME SEEDS...                      replays every file of the seed folders (CI)
//   fuzz_NAME --seconds N [--corpus DIR] [--findings DIR] SEEDS...
//                                           mutates the seeds for N seconds, keeping each input
//                                           that reaches new code (coverage-guided in the fuzz
//                                           build, which compiles the code with
//                                           -fsanitize-coverage=trace-pc; mutation only otherwise)
// A broken property, a crash or a sanitizer report saves the input into the findings folder and
// ends the program with a failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace velmo::fuzz {

struct Target {
  std::string_view name;
  void (*one)(std::string_view input);
  // Pieces of the input's language that mutations insert: keywords, separators, markers.
  std::vector<std::string> dictionary;
  std::size_t max_len = 4096;
};

// Reports a broken property for the current input and ends the program.
[[noreturn]] void fail(std::string_view what);

int run(int argc, char** argv, const Target& target);

}  // namespace velmo::fuzz

// FUZZ_CHECK(condition, "format", args...): the property and, when broken, what was seen.
#define FUZZ_CHECK(condition, ...)                                                 \
  do {                                                                             \
    if (!(condition)) {                                                            \
      ::velmo::fuzz::fail(std::string(#condition) + ": " + fmt::format(__VA_ARGS__)); \
    }                                                                              \
  } while (0)

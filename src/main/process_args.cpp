/*
 * Holds the argument list in a function-local static; a later keep_process_args invalidates spans
 * handed out before.
 */
#include "main/process_args.hpp"

#include <utility>

namespace velmo {
namespace {

std::vector<NativeArg>& kept() {
  static std::vector<NativeArg> args;
  return args;
}

}  // namespace

void keep_process_args(std::vector<NativeArg> args) { kept() = std::move(args); }

std::span<const NativeArg> process_args() { return kept(); }

}  // namespace velmo

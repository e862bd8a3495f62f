// The `request` input of start_benchmark: an object or an array, read by the benchmark itself.
#pragma once

#include "benchmark/benchmark_commands.hpp"
#include "main/args.hpp"

namespace velmo {

template <>
struct ArgCodec<benchmark::BenchmarkRequest> {
  static std::expected<benchmark::BenchmarkRequest, std::string> decode(const Json& j) {
    if (!j.is_object() && !j.is_array()) return std::unexpected(wrong_type_text("object or array", j));
    return benchmark::BenchmarkRequest{j};
  }
};

}  // namespace velmo

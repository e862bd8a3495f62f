// The `request` input of start_benchmark: an object or an array, read by the benchmark itself.
#pragma once

#include "benchmark/benchmark_commands.hpp"
#include "benchmark/records.hpp"
#include "main/args.hpp"

namespace velmo {

template <>
struct ArgCodec<benchmark::BenchmarkRequest> {
  static std::expected<benchmark::BenchmarkRequest, std::string> decode(const Json& j) {
    if (!j.is_object() && !j.is_array()) return std::unexpected(wrong_type_text("object or array", j));
    // A request that does not read is refused before the benchmark starts any work.
    if (auto r = benchmark::decode_request(j); !r) return std::unexpected(r.error());
    return benchmark::BenchmarkRequest{j};
  }
};

}  // namespace velmo

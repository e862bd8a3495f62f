// One file of a runtime package, as the package table pins it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmo {

struct RuntimeFileSpec {
  std::optional<std::uint64_t> size;   // exact byte count, when known
  std::optional<std::uint64_t> limit;  // byte cap when the exact size is not known
  std::string_view name;               // display name, used in messages
  std::string_view path;               // entry path inside the package archive
  std::string_view sha256;             // pinned digest, 64 hexadecimal digits
};

}  // namespace velmo

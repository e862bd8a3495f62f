#include "process/output_lines.hpp"

#include "main/error.hpp"

namespace velmo {

std::string output_line_text(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  return to_valid_utf8(bytes);
}

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (size_t nl; (nl = bytes.find('\n')) != std::string_view::npos;) {
    partial_.append(bytes.substr(0, nl + 1));
    lines.push_back(output_line_text(partial_));
    partial_.clear();
    bytes.remove_prefix(nl + 1);
  }
  partial_.append(bytes);
  return lines;
}

std::optional<std::string> LineSplitter::finish() {
  if (partial_.empty()) return std::nullopt;
  std::string line = output_line_text(partial_);
  partial_.clear();
  return line;
}

}  // namespace velmo

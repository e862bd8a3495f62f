/*
 * Turns JSON text, or a value the library has already parsed, into a JsonNode tree and reads typed
 * fields from its nodes. parse_json_strict refuses a byte-order mark and NUL bytes, then runs the
 * library's event parser with TreeBuilder as the receiver. The iterator and the builder share one
 * pointer to the furthest character read, from which the builder works out line and column.
 * json_node_from builds the same kind of tree without positions. The json_read helpers check a
 * node's type and put its position, if any, into the error message.
 */
#include "settings/json_tree.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

namespace velmo::settings {
namespace {

// A whole number as both readers take it, with its text as the messages quote it.
JsonNode integer_node(std::int64_t v) {
  JsonNode n;
  n.type = v < 0 ? JsonNode::Type::negative : JsonNode::Type::whole;
  // The signed field keeps v whatever its sign, while whole is 0 for a negative: -5 gives negative
  // -5, whole 0 and text "-5".
  n.negative = v;
  n.whole = v < 0 ? 0 : static_cast<std::uint64_t>(v);
  n.text = std::to_string(v);
  return n;
}

JsonNode unsigned_node(std::uint64_t v) {
  JsonNode n;
  n.type = JsonNode::Type::whole;
  n.whole = v;
  n.text = std::to_string(v);
  return n;
}

// Walks the text for the parser and remembers how far it has read, so that every value can be
// given the position where reading stood when it was taken.
struct CountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p = nullptr;
  const char** furthest = nullptr;

  reference operator*() const { return *p; }
  CountingIterator& operator++() {
    ++p;
    // Copies of the iterator share this mark, so it moves forward only, even when an older copy is
    // advanced.
    if (furthest && p > *furthest) *furthest = p;
    return *this;
  }
  CountingIterator operator++(int) {
    auto old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& o) const { return p == o.p; }
};

// Receives the parser's events; a false return stops the parse. An open container waits on stack_
// and joins its parent only once closed, so no pointer into a growing vector is needed.
class TreeBuilder {
 public:
  using json = nlohmann::json;

  TreeBuilder(std::string_view text, const char** furthest, std::size_t max_depth)
      : text_(text), furthest_(furthest), max_depth_(max_depth) {}

  bool null() { return add(JsonNode{}); }
  bool boolean(bool v) {
    JsonNode n;
    n.type = JsonNode::Type::boolean;
    n.flag = v;
    return add(std::move(n));
  }
  // "-0" arrives here as 0: zero, as the parsed value of a command's argument holds it too.
  bool number_integer(json::number_integer_t v) { return add(integer_node(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return add(unsigned_node(v)); }
  bool number_float(json::number_float_t v, const json::string_t& written) {
    JsonNode n;
    n.type = JsonNode::Type::fraction;
    n.fraction = v;
    n.text = written;
    return add(std::move(n));
  }
  bool string(json::string_t& v) {
    JsonNode n;
    n.type = JsonNode::Type::string;
    n.text = std::move(v);
    return add(std::move(n));
  }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(JsonNode::Type::object); }
  // The key waits until its value is complete. In {"a":{"b":1}} both a and b are waiting when 1
  // arrives; b is taken first, then a when the inner object closes.
  bool key(json::string_t& k) {
    keys_.push_back(std::move(k));
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonNode::Type::array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    // The library's bracketed code says nothing to a player.
    if (!what.empty() && what.front() == '[') {
      if (auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
    }
    error_ = std::move(what);
    return false;
  }

  std::optional<JsonNode>& root() { return root_; }
  std::string& error() { return error_; }

 private:
  std::pair<std::size_t, std::size_t> position() {
    std::size_t offset = static_cast<std::size_t>(*furthest_ - text_.data());
    // counted_ never goes back, so the text is scanned for newlines once, however many values ask.
    // With offset 7 and a line start of 4 the column is 7 - 4 + 1 = 4.
    for (; counted_ < offset && counted_ < text_.size(); ++counted_) {
      if (text_[counted_] == '\n') {
        ++line_;
        line_start_ = counted_ + 1;
      }
    }
    return {line_, offset - line_start_ + 1};
  }

  bool add(JsonNode n) {
    // A container arrives here from close(), so its position is taken at its closing bracket.
    n.at = position();
    if (stack_.empty()) {
      root_ = std::move(n);
    } else if (stack_.back().type == JsonNode::Type::array) {
      stack_.back().items.push_back(std::move(n));
    } else {
      stack_.back().members.emplace_back(std::move(keys_.back()), std::move(n));
      keys_.pop_back();
    }
    return true;
  }

  bool open(JsonNode::Type type) {
    // Checked before the push: with max_depth 2, [[1]] passes and the third bracket of [[[1]]]
    // fails. The error is set here because a handler's false return does not lead to parse_error.
    if (stack_.size() >= max_depth_) {
      auto [line, column] = position();
      error_ = fmt::format("recursion limit exceeded at line {} column {}", line, column);
      return false;
    }
    JsonNode n;
    n.type = type;
    stack_.push_back(std::move(n));
    return true;
  }

  bool close() {
    // Moved out before the pop, so that add() finds the parent on top, or an empty stack when this
    // was the root.
    JsonNode n = std::move(stack_.back());
    stack_.pop_back();
    return add(std::move(n));
  }

  std::string_view text_;
  const char** furthest_;
  std::size_t max_depth_;
  std::vector<JsonNode> stack_;
  std::vector<std::string> keys_;
  std::optional<JsonNode> root_;
  std::string error_;
  std::size_t counted_ = 0, line_ = 1, line_start_ = 0;
};

}  // namespace

JsonResult parse_json_strict(std::string_view text, std::size_t max_depth) {
  // The library would pass over a byte-order mark by itself; here it is not part of JSON.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(std::string("unexpected byte-order mark at line 1 column 1"));
  }
  // The library's lexer takes a NUL between tokens for the end of input, so even strict reading
  // would ignore what follows it.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    const std::string_view before = text.substr(0, nul);
    const auto line = std::ranges::count(before, '\n') + 1;
    const auto line_start = before.rfind('\n');
    const auto column = nul - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return std::unexpected(fmt::format("unexpected NUL byte at line {} column {}", line, column));
  }
  const char* furthest = text.data();
  TreeBuilder builder(text, &furthest, max_depth);
  CountingIterator first{text.data(), &furthest};
  CountingIterator last{text.data() + text.size(), nullptr};
  bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                      /*strict=*/true);
  if (!ok || !builder.root()) {
    // A handler can stop the parse without leaving a message, as binary() does.
    if (builder.error().empty()) builder.error() = "invalid JSON";
    return std::unexpected(std::move(builder.error()));
  }
  return std::move(*builder.root());
}

namespace {

template <class J>
JsonNode node_from(const J& v) {
  JsonNode n;
  switch (v.type()) {
    case J::value_t::boolean:
      n.type = JsonNode::Type::boolean;
      n.flag = v.template get<bool>();
      break;
    // The signed type can also hold zero or more; integer_node then marks the node whole, so
    // readers meet one form.
    case J::value_t::number_integer:
      n = integer_node(v.template get<std::int64_t>());
      break;
    case J::value_t::number_unsigned:
      n = unsigned_node(v.template get<std::uint64_t>());
      break;
    case J::value_t::number_float:
      n.type = JsonNode::Type::fraction;
      n.fraction = v.template get<double>();
      // The original spelling is gone by now, so the text is the library's own: 1e2 becomes 100.0.
      n.text = v.dump();
      break;
    case J::value_t::string:
      n.type = JsonNode::Type::string;
      n.text = v.template get<std::string>();
      break;
    case J::value_t::array:
      n.type = JsonNode::Type::array;
      for (const auto& item : v) n.items.push_back(node_from(item));
      break;
    case J::value_t::object:
      n.type = JsonNode::Type::object;
      // nlohmann::json yields its members sorted by key, ordered_json in insertion order.
      for (const auto& [key, item] : v.items()) n.members.emplace_back(key, node_from(item));
      break;
    default:
      break;
  }
  return n;
}

}  // namespace

JsonNode json_node_from(const nlohmann::json& v) { return node_from(v); }
JsonNode json_node_from(const nlohmann::ordered_json& v) { return node_from(v); }

namespace json_read {

std::string where(const JsonNode& n) {
  if (!n.at) return {};
  return fmt::format(" at line {} column {}", n.at->first, n.at->second);
}

std::string describe(const JsonNode& n) {
  switch (n.type) {
    case JsonNode::Type::null:
      return "null";
    case JsonNode::Type::boolean:
      return fmt::format("boolean `{}`", n.flag ? "true" : "false");
    case JsonNode::Type::negative:
    case JsonNode::Type::whole:
      return fmt::format("integer `{}`", n.text);
    case JsonNode::Type::fraction:
      return fmt::format("floating point `{}`", n.text);
    case JsonNode::Type::string:
      return fmt::format("string \"{}\"", n.text);
    case JsonNode::Type::array:
      return "sequence";
    case JsonNode::Type::object:
      return "map";
  }
  return "value";
}

Fail invalid_type(const JsonNode& n, std::string_view expected) {
  return Fail(fmt::format("invalid type: {}, expected {}{}", describe(n), expected, where(n)));
}

Step text(const JsonNode& n, std::string& out) {
  if (n.type != JsonNode::Type::string) return invalid_type(n, "a string");
  out = n.text;
  return {};
}

Step flag(const JsonNode& n, bool& out) {
  if (n.type != JsonNode::Type::boolean) return invalid_type(n, "a boolean");
  out = n.flag;
  return {};
}

Step whole(const JsonNode& n, std::uint64_t max, std::string_view type_name, std::uint64_t& out) {
  // A whole number out of range is an invalid value, anything else an invalid type. With max 255,
  // both 300 and -1 fail here, while 1.5 and "7" fail in the next check. out is written on success
  // only.
  if (n.type == JsonNode::Type::negative || (n.type == JsonNode::Type::whole && n.whole > max)) {
    return Fail(fmt::format("invalid value: integer `{}`, expected {}{}", n.text, type_name,
                            where(n)));
  }
  if (n.type != JsonNode::Type::whole) return invalid_type(n, type_name);
  out = n.whole;
  return {};
}

Step optional_whole(const JsonNode& n, std::optional<std::uint64_t>& out) {
  if (n.type == JsonNode::Type::null) {
    out.reset();
    return {};
  }
  std::uint64_t v = 0;
  if (auto s = whole(n, UINT64_MAX, "u64", v); !s) return s;
  out = v;
  return {};
}

}  // namespace json_read

}  // namespace velmo::settings

// Decoding a command's JSON arguments before its body runs. The first input that fails is
// answered with the argument-error text and nothing of the body runs.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "main/bridge.hpp"
#include "main/error.hpp"
#include "main/text.hpp"

namespace velmo {

// The JSON reader's own words for a value of the wrong type.
inline std::string wrong_type_text(std::string_view expected, const Json& j) {
  return fmt::format("[json.exception.type_error.302] type must be {}, but is {}", expected,
                     j.type_name());
}

// How one kind of input is read from its JSON value: the cause text on failure.
// A type with a strict reader of its own specialises this.
template <class T>
struct ArgCodec {
  static std::expected<T, std::string> decode(const Json& j) {
    try {
      return j.get<T>();
    } catch (const Json::exception& e) {
      return std::unexpected(std::string(e.what()));
    }
  }
};

template <>
struct ArgCodec<std::filesystem::path> {
  static std::expected<std::filesystem::path, std::string> decode(const Json& j) {
    auto text = ArgCodec<std::string>::decode(j);
    if (!text) return std::unexpected(text.error());
    // Through the system's narrow conversion a "José" would name another folder on Windows.
    return utf8_path(*text);
  }
};

template <class T>
struct ArgCodec<std::vector<T>> {
  static std::expected<std::vector<T>, std::string> decode(const Json& j) {
    if (!j.is_array()) {
      return std::unexpected(wrong_type_text("array", j));
    }
    std::vector<T> out;
    out.reserve(j.size());
    for (const auto& item : j) {
      auto v = ArgCodec<T>::decode(item);
      if (!v) return std::unexpected(v.error());
      out.push_back(std::move(*v));
    }
    return out;
  }
};

// A byte of `png`: a whole number from 0 to 255. The general reader would narrow 300 to 44 and
// 1.5 to 1, silently changing the bytes it was given.
template <>
struct ArgCodec<std::uint8_t> {
  static std::expected<std::uint8_t, std::string> decode(const Json& j) {
    if (j.is_number_unsigned() && j.get<std::uint64_t>() <= 255) {
      return static_cast<std::uint8_t>(j.get<std::uint64_t>());
    }
    if (j.is_number_integer() && j.get<std::int64_t>() >= 0 && j.get<std::int64_t>() <= 255) {
      return static_cast<std::uint8_t>(j.get<std::int64_t>());
    }
    return std::unexpected(fmt::format("invalid value: {}, expected a byte from 0 to 255", j.dump()));
  }
};

// `changes`: an object of texts. The general reader would also take an array of pairs.
template <>
struct ArgCodec<std::map<std::string, std::string>> {
  static std::expected<std::map<std::string, std::string>, std::string> decode(const Json& j) {
    if (!j.is_object()) {
      return std::unexpected(wrong_type_text("object", j));
    }
    std::map<std::string, std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
      auto v = ArgCodec<std::string>::decode(it.value());
      if (!v) return std::unexpected(v.error());
      out.emplace(it.key(), std::move(*v));
    }
    return out;
  }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using inner = T;
};

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view cause);
std::string missing_key_text(std::string_view command, std::string_view key);

// Reads one input by key: a missing key (or null, for an optional input) is none.
template <class T>
std::expected<T, std::string> decode_arg(const Invocation& call, std::string_view key) {
  auto it = call.args.is_object() ? call.args.find(key) : call.args.end();
  bool missing = it == call.args.end();
  if constexpr (IsOptional<T>::value) {
    if (missing || it->is_null()) return T{};
    auto v = ArgCodec<typename IsOptional<T>::inner>::decode(*it);
    if (!v) return std::unexpected(invalid_args_text(key, call.name, v.error()));
    return T{std::move(*v)};
  } else {
    if (missing) {
      return std::unexpected(invalid_args_text(key, call.name, missing_key_text(call.name, key)));
    }
    auto v = ArgCodec<T>::decode(*it);
    if (!v) return std::unexpected(invalid_args_text(key, call.name, v.error()));
    return v;
  }
}

// A body's result as the page receives it: unit as null, errors as their chain text.
inline Reply to_reply(const Status& r) {
  if (!r) return std::unexpected(r.error().text());
  return Json(nullptr);
}
template <class T>
Reply to_reply(const Result<T>& r) {
  if (!r) return std::unexpected(r.error().text());
  try {
    return Json(*r);
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}
inline Reply to_reply(Reply r) { return r; }

// Decodes the inputs named by `keys` in order, then calls body(values...).
template <class... Ts, class F>
Reply with_args(const Invocation& call, const std::array<std::string_view, sizeof...(Ts)>& keys,
                F&& body) {
  std::tuple<std::optional<Ts>...> values;
  std::string failure;
  size_t index = 0;
  auto take = [&](auto& slot) {
    using T = typename std::decay_t<decltype(slot)>::value_type;
    if (!failure.empty()) return;
    auto v = decode_arg<T>(call, keys[index++]);
    if (!v) {
      failure = v.error();
      return;
    }
    slot.emplace(std::move(*v));
  };
  std::apply([&](auto&... slot) { (take(slot), ...); }, values);
  if (!failure.empty()) return std::unexpected(failure);
  return std::apply([&](auto&... slot) { return to_reply(body(std::move(*slot)...)); }, values);
}

}  // namespace velmo

namespace velmo {

template <>
struct ArgCodec<Kind> {
  static std::expected<Kind, std::string> decode(const Json& j) {
    if (j.is_string()) {
      if (auto k = kind_from_json(j.get_ref<const std::string&>())) return *k;
      return std::unexpected(fmt::format(
          "unknown variant `{}`, expected one of `play`, `shaders`, `profile`",
          j.get_ref<const std::string&>()));
    }
    return std::unexpected(wrong_type_text("string", j));
  }
};

}  // namespace velmo

// Errors are values: each failed step gives an Error, each layer above wraps it in a context
// sentence, and the player sees the whole chain as one line (outermost first, joined by ": ").
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/format.h>

namespace velmo {

// Markers let callers recognise a kind of failure by type instead of by text.
struct Unreachable {
  std::string host;  // prints "{} cannot be reached"; placed as context over the step's error
};
struct RateLimited {
  std::string host;  // prints "{} refuses requests for now"; context over the step's error
};
struct NotFound {
  std::string url;  // prints "{} returned HTTP 404 Not Found"; has no cause
};
struct TooSlow {
  std::string message;  // prints as it is; has no cause
};
// A failure on this machine (a temporary file not created, written or rewound), not of the
// server: trying another source would only fail the same way.
struct LocalFailure {
  std::string message;  // prints as it is; placed as context over the system's error
};

class Error {
 public:
  using Marker =
      std::variant<std::monostate, Unreachable, RateLimited, NotFound, TooSlow, LocalFailure>;

  explicit Error(std::string message) : message_(std::move(message)) {}

  // An operating-system error: the system's message followed by " (os error N)".
  static Error os(int code, std::string_view system_message);
  static Error from(const std::error_code& ec);
  // The current errno value with its system message.
  static Error last_os_error();

  static Error marked(NotFound m);
  static Error marked(TooSlow m);
  // Unreachable and RateLimited sit over the error of the step that failed.
  static Error marked(Unreachable m, Error cause);
  static Error marked(RateLimited m, Error cause);
  static Error marked(LocalFailure m, Error cause);
  // A refusal remembered from an earlier answer: no step failed this time.
  static Error marked(RateLimited m);

  // A context error whose cause is this error.
  [[nodiscard]] Error context(std::string message) const&;
  [[nodiscard]] Error context(std::string message) &&;

  const std::string& message() const { return message_; }
  const Error* cause() const { return cause_.get(); }
  // The raw operating-system code of this very error, when it is one.
  std::optional<int> os_code() const { return os_code_; }
  const Marker& marker() const { return marker_; }

  // The chain as the player reads it.
  std::string text() const;

  // Walks the chain from the outermost error and returns the first marker of type M.
  template <class M>
  const M* find() const {
    for (const Error* e = this; e != nullptr; e = e->cause()) {
      if (const M* m = std::get_if<M>(&e->marker_)) return m;
    }
    return nullptr;
  }

  // The first operating-system code anywhere in the chain.
  std::optional<int> find_os_code() const;

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
  std::optional<int> os_code_;
  Marker marker_;
};

inline std::string error_text(const Error& e) { return e.text(); }

template <class T = void>
using Result = std::expected<T, Error>;
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// A path as a player reads it: as stored, with bytes that are not valid UTF-8 replaced by U+FFFD.
std::string display_path(const std::filesystem::path& p);
// True when the failed step found no such file or folder.
bool is_not_found(const Error& e);

namespace detail {
template <class A>
decltype(auto) shown(const A& a) {
  if constexpr (std::is_same_v<std::decay_t<A>, std::filesystem::path>) {
    return display_path(a);
  } else {
    return (a);
  }
}
}  // namespace detail

// A context maker: in_context(texts::reading, path)(error) wraps the error in "Reading <path>".
template <class... A>
auto in_context(std::string_view text, A... args) {
  return [text, ... args = std::move(args)](Error e) {
    return std::move(e).context(fmt::format(fmt::runtime(text), detail::shown(args)...));
  };
}

// The step's result unchanged, or its error wrapped in the context text (formatted only then).
// (This library's std::expected has no transform_error.)
//   return with_context(read(p), texts::reading, p);
template <class T, class... A>
Result<T> with_context(Result<T> r, std::string_view text, A&&... args) {
  if (r) return r;
  return std::unexpected(
      std::move(r.error()).context(fmt::format(fmt::runtime(text), detail::shown(args)...)));
}

// The context texts of the launcher's operations, word for word: the front end shows them as
// they come. Every text is a fmt format string whose placeholder is the path, URL or name.
namespace texts {
inline constexpr std::string_view reading = "Reading {}";
inline constexpr std::string_view opening = "Opening {}";
inline constexpr std::string_view creating = "Creating {}";
inline constexpr std::string_view writing = "Writing {}";
inline constexpr std::string_view deleting = "Deleting {}";
inline constexpr std::string_view removing = "Removing {}";
inline constexpr std::string_view replacing = "Replacing {}";
inline constexpr std::string_view installing = "Installing {}";
inline constexpr std::string_view downloading = "Downloading {}";
inline constexpr std::string_view connecting_to = "Connecting to {}";
inline constexpr std::string_view deleting_mod_file = "Deleting {}: is the game still running?";
inline constexpr std::string_view finding_in_runtime_archive = "Finding {} in the runtime archive";
inline constexpr std::string_view reading_mods_record =
    "Reading {}: the launcher does not change the mods folder";
inline constexpr std::string_view backing_up = "Backing up {}";
inline constexpr std::string_view reading_logs_zip = "Reading the logs zip";
inline constexpr std::string_view saving_shell_link = "Saving a shell link";
inline constexpr std::string_view writing_shortcut_file = "Writing the shortcut file";
inline constexpr std::string_view staging = "Staging {}";
inline constexpr std::string_view backing_up_running_launcher =
    "Backing up running launcher in {} before replacement";
inline constexpr std::string_view installing_updated = "Installing updated {}";
inline constexpr std::string_view reopening_update_archive = "Reopening downloaded update archive";
inline constexpr std::string_view relaunching = "Relaunching {}";
inline constexpr std::string_view starting = "Starting {}";
inline constexpr std::string_view moving_aside = "Moving {} aside";
inline constexpr std::string_view creating_temp_file_in = "Creating temp file in {}";
inline constexpr std::string_view creating_folder = "Creating folder {}";
inline constexpr std::string_view could_not_replace =
    "Could not replace {} \u2014 close Velmo / the game before updating";
inline constexpr std::string_view extracting = "Extracting {}";
inline constexpr std::string_view copying_to = "Copying {} to {}";
inline constexpr std::string_view stopping_core = "Stopping taverin.exe";
inline constexpr std::string_view opening_explorer = "Opening Explorer";
inline constexpr std::string_view opening_link_in_browser = "Opening the link in your browser";
}  // namespace texts

}  // namespace velmo

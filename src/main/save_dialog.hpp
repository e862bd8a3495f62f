// The window shell's native save-file dialog, as a command on the blocking pool asks for it.
// The shell implements it; tests bring their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct SaveDialogRequest {
  std::string filter_name;
  std::vector<std::string> extensions;
  std::string suggested_name;
};

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Blocks until the player closes the dialog: the chosen place (a path or a file: URL), or
  // none when cancelled.
  virtual std::optional<std::string> ask(const SaveDialogRequest& request) = 0;
};

}  // namespace velmo

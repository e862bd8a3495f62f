/*
 * Maps operation kinds to and from their texts, and queries or stops the running operation through
 * ProcessSlotCell::with, so each look at the slot happens under its mutex.
 */
#include "main/process_slot.hpp"

#include "platform/system_error.hpp"

namespace velmo {

std::string_view kind_json(Kind k) {
  switch (k) {
    case Kind::play:
      return "play";
    case Kind::shaders:
      return "shaders";
    case Kind::profile:
      return "profile";
  }
  return "play";
}

std::string_view kind_label(Kind k) {
  switch (k) {
    case Kind::play:
      return "Play";
    case Kind::shaders:
      return "Prepare Shaders";
    case Kind::profile:
      return "NVIDIA Shader Profile";
  }
  return "Play";
}

std::optional<Kind> kind_from_json(std::string_view text) {
  if (text == "play") return Kind::play;
  if (text == "shaders") return Kind::shaders;
  if (text == "profile") return Kind::profile;
  return std::nullopt;
}

std::string ProcessSlotCell::poisoned_text() {
  return "The launcher's record of the running game is damaged; restart the launcher.";
}

bool operation_running(ProcessSlotCell& cell) {
  auto r = cell.with([](ProcessSlot& slot) { return !slot.idle(); });
  return r ? *r : true;
}

Status stop_operation(ProcessSlotCell& cell) {
  auto r = cell.with([](ProcessSlot& slot) -> Status {
    if (slot.idle()) return {};
    // Set before the child is looked at, so the request is recorded even while the slot is marked
    // but holds no child.
    slot.stop = true;
    if (!slot.child) return {};
    std::optional<platform::ExitStatus> status;
    int code = 0;
    // Asks first whether the core has already ended, since then there is nothing left to
    // terminate.
    if (!slot.child->try_wait(status, code)) return fail(Error::os(code, platform::system_error_text(code)));
    if (status) return {};
    if (int err = slot.child->terminate(); err != 0) {
      return fail(Error::os(err, platform::system_error_text(err)).context(std::string(texts::stopping_core)));
    }
    return {};
  });
  // The outer result fails when the mutex is poisoned; the inner one is the lambda's own status.
  if (!r) return fail(r.error());
  return *r;
}

}  // namespace velmo

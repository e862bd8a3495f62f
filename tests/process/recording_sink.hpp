// An event sink that keeps what was sent, with an optional hook run at each send.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "main/events.hpp"

namespace velmo::test {

class RecordingSink : public EventSink {
 public:
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    if (on_emit) on_emit(event, payload);
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), payload);
  }

  std::vector<std::pair<std::string, nlohmann::ordered_json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<nlohmann::ordered_json> payloads(std::string_view name) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& [event, payload] : events()) {
      if (event == name) out.push_back(payload);
    }
    return out;
  }

  std::function<void(std::string_view, const nlohmann::ordered_json&)> on_emit;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events_;
};

// An application handle whose events land in a fresh recording sink.
inline std::pair<App, std::shared_ptr<RecordingSink>> recording_app() {
  auto sink = std::make_shared<RecordingSink>();
  return {App{sink}, sink};
}

}  // namespace velmo::test

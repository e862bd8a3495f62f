// Events to the page: best-effort, never waited for. The window shell implements the sink;
// tests bring a recording one.
#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/exit_request.hpp"
#include "main/save_dialog.hpp"

namespace velmo {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Delivers the named event with its JSON payload to every page of the application.
  virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
  // The same with the payload already written as JSON text, non-ASCII escaped as dump writes it
  // for the page: a sender of many small values (the core's output) builds no tree of them. A
  // sink that keeps values reads the text back.
  virtual void emit_json(std::string_view event, std::string_view payload) {
    emit(event, nlohmann::ordered_json::parse(payload));
  }
};

// The application handle the commands that send events are given.
struct App {
  std::shared_ptr<EventSink> sink;
  std::shared_ptr<SaveDialog> save_dialog;  // none: this application cannot ask where to save
  std::shared_ptr<ExitRequest> exit;         // none: there is no window shell to end

  void emit(std::string_view event, const nlohmann::ordered_json& payload) const {
    if (sink) sink->emit(event, payload);
  }
  void emit_json(std::string_view event, std::string_view payload) const {
    if (sink) sink->emit_json(event, payload);
  }
  void request_exit(int code) const {
    if (exit) exit->request_exit(code);
  }
};

}  // namespace velmo

// Hands work from any thread to the GTK thread, in the order it was handed in: a command's
// answer and the events sent before it reach the page in the order they were made.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace velmo::shell {

class GtkQueue : public std::enable_shared_from_this<GtkQueue> {
 public:
  static std::shared_ptr<GtkQueue> create();

  // False when the queue is closed: the job will never run.
  bool post(std::function<void()> job);
  // Drops every job still waiting and refuses later ones (the window is gone).
  void close();

 private:
  GtkQueue() = default;
  static int drain(void* self);

  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace velmo::shell

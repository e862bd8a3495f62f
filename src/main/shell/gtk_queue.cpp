#include "main/shell/gtk_queue.hpp"

#include <glib.h>

namespace velmo::shell {

std::shared_ptr<GtkQueue> GtkQueue::create() { return std::shared_ptr<GtkQueue>(new GtkQueue()); }

bool GtkQueue::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  jobs_.push_back(std::move(job));
  if (scheduled_) return true;
  scheduled_ = true;
  // The source keeps the queue alive until it has run.
  auto* keep = new std::shared_ptr<GtkQueue>(shared_from_this());
  g_idle_add_full(G_PRIORITY_DEFAULT, reinterpret_cast<GSourceFunc>(&GtkQueue::drain), keep,
                  [](gpointer p) { delete static_cast<std::shared_ptr<GtkQueue>*>(p); });
  return true;
}

int GtkQueue::drain(void* data) {
  GtkQueue& q = **static_cast<std::shared_ptr<GtkQueue>*>(data);
  // One batch per turn, so a flood of events never starves the window's own work.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.mutex_);
    if (q.closed_) return G_SOURCE_REMOVE;
    batch.swap(q.jobs_);
  }
  for (auto& job : batch) job();
  std::lock_guard lock(q.mutex_);
  if (!q.jobs_.empty() && !q.closed_) return G_SOURCE_CONTINUE;
  q.scheduled_ = false;
  return G_SOURCE_REMOVE;
}

void GtkQueue::close() {
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(jobs_);
}

}  // namespace velmo::shell

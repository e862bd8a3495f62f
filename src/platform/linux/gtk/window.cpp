// The window queries, answered by GTK on its own thread: GTK may only be touched there, while
// the commands that ask run on the command thread.
#include "platform/window.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmo::platform {
namespace {

// The window toolkit runs on the process's main thread.
bool on_gtk_thread() { return ::getpid() == static_cast<pid_t>(::syscall(SYS_gettid)); }

template <class T>
struct Call {
  std::function<T()> fn;
  std::mutex mutex;
  std::condition_variable done_cv;
  std::optional<T> result;
};

template <class T>
gboolean run_call(gpointer data) {
  auto& call = *static_cast<std::shared_ptr<Call<T>>*>(data);
  T value = call->fn();
  {
    std::lock_guard lock(call->mutex);
    call->result = std::move(value);
  }
  call->done_cv.notify_all();
  return G_SOURCE_REMOVE;
}

// Runs fn on the GTK thread and waits for its value. Nothing when the event loop did not take
// the call in time (it has ended, or the window is shutting down); the call then owns its own
// state, so a late run touches nothing of the caller's.
template <class T>
std::optional<T> on_gtk(std::function<T()> fn) {
  if (on_gtk_thread()) return fn();
  auto call = std::make_shared<Call<T>>();
  call->fn = std::move(fn);
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT, run_call<T>, new std::shared_ptr<Call<T>>(call),
      [](gpointer p) { delete static_cast<std::shared_ptr<Call<T>>*>(p); });
  std::unique_lock lock(call->mutex);
  call->done_cv.wait_for(lock, std::chrono::seconds(2), [&] { return call->result.has_value(); });
  return call->result;
}

GtkWindow* as_window(NativeWindow window) {
  if (window == nullptr || !GTK_IS_WINDOW(window)) return nullptr;
  return GTK_WINDOW(window);
}

}  // namespace

std::optional<Monitor> current_monitor(NativeWindow window) {
  auto answer = on_gtk<std::optional<Monitor>>([window]() -> std::optional<Monitor> {
    GtkWindow* w = as_window(window);
    if (w == nullptr) return std::nullopt;
    GtkWidget* widget = GTK_WIDGET(w);
    gtk_widget_realize(widget);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
    if (monitor == nullptr) return std::nullopt;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);  // in GTK's logical units
    int scale = gdk_monitor_get_scale_factor(monitor);
    return Monitor{static_cast<double>(geometry.width) * scale,
                   static_cast<double>(geometry.height) * scale, static_cast<double>(scale)};
  });
  return answer ? *answer : std::nullopt;
}

bool is_foreground(NativeWindow window, std::string& error) {
  // Nothing: no such window; otherwise whether it is in front.
  auto answer = on_gtk<std::optional<bool>>([window]() -> std::optional<bool> {
    GtkWindow* w = as_window(window);
    if (w == nullptr) return std::nullopt;
    // The active toplevel may be one of our dialogs: it counts when its root owner is ours.
    bool front = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it != nullptr; it = it->next) {
      auto* top = GTK_WINDOW(it->data);
      if (!gtk_window_is_active(top)) continue;
      GtkWindow* root = top;
      while (GtkWindow* owner = gtk_window_get_transient_for(root)) root = owner;
      if (root == w) front = true;
    }
    g_list_free(toplevels);
    return front;
  });
  if (!answer || !*answer) {
    error = "The launcher's window handle is not available";
    return false;
  }
  return **answer;
}

}  // namespace velmo::platform

// Start-up of the launcher under Xvfb: from starting the process to the page's first answered
// command, against a bare WebKitGTK window that loads one static page and answers the same call
// (the floor), and the launcher's resident memory once its page is shown. Both are started and
// asked through WebKitWebDriver, so the driver's own cost is in both and cancels in the ratio.
//   bench_startup [runs]        (bench_startup --floor is the bare window itself)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "support/temp_dir.hpp"
#include "support/webdriver.hpp"

namespace {

using velmo::e2e::Json;
using velmo::e2e::Launcher;
using velmo::e2e::WebDriver;
using Clock = std::chrono::steady_clock;

// ---- The floor: one window, one static page, one message handler that answers at once.

constexpr const char* kFloorScript = R"JS(
window.velmoShell = { invoke: () => window.webkit.messageHandlers.velmo.postMessage("")
  .then(() => null) };
)JS";

WebKitWebView* floor_view = nullptr;

gboolean floor_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                       gpointer) {
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

WebKitWebView* floor_automation_view(WebKitAutomationSession*, gpointer) { return floor_view; }

void floor_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(floor_automation_view), nullptr);
}

int run_floor(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(floor_automation), nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(
      kFloorScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  g_signal_connect(content, "script-message-with-reply-received::velmo", G_CALLBACK(floor_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmo", nullptr);
  floor_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content,
                                            "is-controlled-by-automation", TRUE, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1382, 864);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(floor_view));
  g_signal_connect(floor_view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) {
                     gtk_widget_destroy(GTK_WIDGET(w));
                   }), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(floor_view, "<!doctype html><title>floor</title><p>floor</p>",
                            "about:blank");
  gtk_main();
  return 0;
}

// ---- The measurement

// Resident memory of a process and of every process below it, in KiB.
struct Memory {
  long self_kib = 0;
  long tree_kib = 0;
};

long rss_kib(int pid) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

std::map<int, std::vector<int>> children_by_parent() {
  std::map<int, std::vector<int>> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    int pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    if (auto parent = velmo::e2e::parent_pid(pid)) out[*parent].push_back(pid);
  }
  return out;
}

std::string comm(int pid) {
  std::ifstream in(fmt::format("/proc/{}/comm", pid));
  std::string name;
  std::getline(in, name);
  return name;
}

// The browser the driver started: its child of that name.
std::optional<Memory> browser_memory(const std::string& name) {
  auto tree = children_by_parent();
  for (const auto& [parent, kids] : tree) {
    for (int pid : kids) {
      if (comm(pid) != name || comm(parent) != "WebKitWebDriver") continue;
      Memory m;
      m.self_kib = rss_kib(pid);
      std::vector<int> todo{pid};
      while (!todo.empty()) {
        int p = todo.back();
        todo.pop_back();
        m.tree_kib += rss_kib(p);
        for (int c : tree[p]) todo.push_back(c);
      }
      return m;
    }
  }
  return std::nullopt;
}

struct Run {
  double ms = 0;
  std::optional<Memory> memory;
};

Run measure(const std::filesystem::path& binary, const std::vector<std::string>& args,
            const std::string& process_name, const std::filesystem::path& home) {
  auto driver = WebDriver::start({{"XDG_CONFIG_HOME", (home / "config").string()},
                                  {"HOME", home.string()}});
  auto start = Clock::now();
  driver->new_session(binary, args);
  auto answered = Launcher::poll([&]() -> std::optional<Json> {
    try {
      Json r = driver->execute_async(
          "const done = arguments[0];"
          "if (!window.velmoShell) { done(false); return; }"
          "window.velmoShell.invoke('hardware_info', {}).then(() => done(true), () => done(false));");
      if (r == true) return r;
    } catch (const velmo::e2e::WebDriverError&) {
    }
    return std::nullopt;
  }, std::chrono::seconds(60), std::chrono::milliseconds(5));
  Run run;
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!answered) throw std::runtime_error(binary.string() + " never answered a command");
  run.memory = browser_memory(process_name);
  driver->delete_session();
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--floor") return run_floor(argc, argv);
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  velmo::test::TempDir home;
  std::filesystem::create_directories(home / "config");
  const auto self = std::filesystem::read_symlink("/proc/self/exe");

  std::vector<double> floor_ms, launcher_ms;
  std::vector<double> self_mib, tree_mib;
  for (int i = 0; i < runs; ++i) {
    Run r = measure(velmo::e2e::launcher_binary(), {"--automation"}, "velmo", home.path());
    floor_ms.push_back(measure(self, {"--floor", "--automation"}, "bench_startup", home.path()).ms);
    launcher_ms.push_back(r.ms);
    if (r.memory) {
      self_mib.push_back(r.memory->self_kib / 1024.0);
      tree_mib.push_back(r.memory->tree_kib / 1024.0);
    }
  }
  double floor = median(floor_ms), launcher = median(launcher_ms);
  fmt::print("start to first answered command (median of {} runs, through WebKitWebDriver)\n", runs);
  fmt::print("  bare WebKitGTK window (floor): {:.0f} ms\n", floor);
  fmt::print("  launcher:                      {:.0f} ms\n", launcher);
  fmt::print("  ratio launcher / floor:        {:.2f}\n", floor > 0 ? launcher / floor : 0.0);
  fmt::print("resident memory once the page is shown (median)\n");
  fmt::print("  launcher process:              {:.1f} MiB\n", median(self_mib));
  fmt::print("  with WebKit's processes:       {:.1f} MiB\n", median(tree_mib));
  return 0;
}

#include "main/shell/shell.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "main/asset_server.hpp"
#include "main/bridge.hpp"
#include "main/exit_request.hpp"
#include "main/save_dialog.hpp"
#include "main/shell/gtk_queue.hpp"
#include "main/shell/page_script.hpp"
#include "main/startup.hpp"
#include "main/window_size.hpp"

namespace velmo::shell {
namespace {

constexpr const char* kScheme = "velmo";
// The application's own origin: its pages load from here and only they reach the launcher.
constexpr const char* kOrigin = "velmo://app/";

// Where a press on the page happened, for a move that the page asks for right after it.
// Without compositing (no GL, or WebKit told to do without it) this WebKitGTK crashes in our
// process once a page starts a document view transition. The feature is turned off then, and
// the page changes pages without a transition, as it does where the document offers none.
void turn_off_view_transitions_without_compositing(WebKitSettings* settings) {
  if (webkit_settings_get_hardware_acceleration_policy(settings) !=
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) {
    return;
  }
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "ViewTransitions") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

struct Press {
  guint button = 0;
  double x_root = 0, y_root = 0;
  guint32 time = 0;
};

struct WindowState {
  int width = -1, height = -1;
  // Hidden: minimised, unmapped or fully covered by other windows, so nothing of it is seen.
  bool maximized = false, minimized = false, hidden = false;
  bool operator==(const WindowState&) const = default;
};

// Events to the page. Senders may be on any thread; the page is reached on the GTK thread.
class PageSink : public EventSink {
 public:
  explicit PageSink(std::shared_ptr<GtkQueue> queue) : queue_(std::move(queue)) {}

  void attach(WebKitWebView* view) { view_ = view; }

  void emit(std::string_view event, const Json& payload) override {
    send(event, payload.dump(-1, ' ', true, Json::error_handler_t::replace));
  }

  void emit_json(std::string_view event, std::string_view payload) override { send(event, payload); }

  // On the GTK thread.
  void emit_now(std::string_view event, const Json& payload) {
    deliver(dispatch_script(event, payload.dump(-1, ' ', true, Json::error_handler_t::replace)));
  }

 private:
  static constexpr std::string_view kLogEvent = "process-log";

  // Output batches that come faster than the window takes them are joined into one: under a
  // flood the page runs one script for many batches instead of one each. Every other event
  // first sends the lines that came before it, so the page hears them in the order sent.
  void send(std::string_view event, std::string_view payload_json) {
    if (event == kLogEvent && payload_json.size() > 2 && payload_json.front() == '[' &&
        payload_json.back() == ']') {
      std::lock_guard lock(mutex_);
      if (!pending_logs_.empty()) pending_logs_ += ',';
      pending_logs_.append(payload_json.substr(1, payload_json.size() - 2));
      if (!flush_posted_) {
        flush_posted_ = true;
        queue_->post([this] {
          std::string logs;
          {
            std::lock_guard held(mutex_);
            flush_posted_ = false;
            logs.swap(pending_logs_);
          }
          if (!logs.empty()) deliver(log_script(logs));
        });
      }
      return;
    }
    std::string script = dispatch_script(event, payload_json);
    std::lock_guard lock(mutex_);
    std::string logs;
    logs.swap(pending_logs_);
    queue_->post([this, logs = std::move(logs), script = std::move(script)] {
      if (!logs.empty()) deliver(log_script(logs));
      deliver(script);
    });
  }

  // Both parts as JSON with every non-ASCII character escaped: a valid script literal whatever
  // the texts hold.
  static std::string dispatch_script(std::string_view event, std::string_view payload_json) {
    return fmt::format("window.velmoShell && window.velmoShell.__dispatch({}, {});",
                       Json(std::string(event)).dump(-1, ' ', true, Json::error_handler_t::replace),
                       payload_json);
  }

  // `lines`: the members of one or more batches, comma-joined JSON text.
  static std::string log_script(const std::string& lines) {
    return dispatch_script(kLogEvent, "[" + lines + "]");
  }

  void deliver(const std::string& script) {
    if (view_ == nullptr || !is_app_page(webkit_web_view_get_uri(view_))) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  std::shared_ptr<GtkQueue> queue_;
  WebKitWebView* view_ = nullptr;  // lives as long as the process
  std::mutex mutex_;  // over the two below: emitters run on any thread
  std::string pending_logs_;
  bool flush_posted_ = false;
};

// One pending answer to the page.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  // The last holder may be a command thread: WebKit's objects are let go on the GTK thread.
  ~PendingReply() {
    struct Held {
      WebKitScriptMessageReply* reply;
      JSCContext* context;
    };
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer p) -> gboolean {
      auto* held = static_cast<Held*>(p);
      webkit_script_message_reply_unref(held->reply);
      g_object_unref(held->context);
      delete held;
      return G_SOURCE_REMOVE;
    }, new Held{reply_, context_}, nullptr);
  }

  // On the GTK thread, once.
  void send(const Reply& answer) { send_envelope(reply_envelope(answer)); }
  void send_envelope(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

using ReplyPtr = std::shared_ptr<PendingReply>;

// Extensions match whatever their case, as they do on Windows.
std::string any_case_pattern(const std::string& ext) {
  std::string pattern = "*.";
  for (unsigned char c : ext) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(g_ascii_tolower(c));
      pattern += static_cast<char>(g_ascii_toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// The native save dialog for commands on the blocking pool: shown on the GTK thread while the
// asking thread waits for the player's answer.
class NativeSaveDialog : public SaveDialog {
 public:
  explicit NativeSaveDialog(std::shared_ptr<GtkQueue> queue) : queue_(std::move(queue)) {}

  // On the GTK thread, once the window exists.
  void attach(GtkWindow* window) { window_ = window; }

  std::optional<std::string> ask(const SaveDialogRequest& request) override {
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto future = answer->get_future();
    queue_->post([this, request, answer] { show(request, answer); });
    try {
      return future.get();
    } catch (const std::future_error&) {
      return std::nullopt;  // the window closed before the dialog could be shown
    }
  }

 private:
  struct Run {
    std::shared_ptr<std::promise<std::optional<std::string>>> answer;
  };

  void show(const SaveDialogRequest& request,
            const std::shared_ptr<std::promise<std::optional<std::string>>>& answer) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, window_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    for (const auto& ext : request.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    g_signal_connect(dialog, "response", G_CALLBACK(&NativeSaveDialog::on_response), new Run{answer});
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  static void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Run> run(static_cast<Run*>(data));
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        chosen = std::string(name);
        g_free(name);
      }
    }
    run->answer->set_value(std::move(chosen));
    g_object_unref(dialog);
  }

  std::shared_ptr<GtkQueue> queue_;
  GtkWindow* window_ = nullptr;
};

// Ends the application for a command on the blocking pool: the window goes on the GTK thread,
// after the events sent before the request, and the event loop returns the code.
class ShellExit : public ExitRequest {
 public:
  explicit ShellExit(std::shared_ptr<GtkQueue> queue) : queue_(std::move(queue)) {}

  // On the GTK thread, once the window exists.
  void attach(GtkWindow* window) { window_ = window; }
  int code() const { return code_.load(); }

  void request_exit(int code) override {
    code_.store(code);
    bool posted = queue_->post([this] {
      if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
    });
    if (!posted) {
      // The window is already gone and the loop ending: nothing is left to ask.
      std::fflush(nullptr);
      std::_Exit(code);
    }
  }

 private:
  std::shared_ptr<GtkQueue> queue_;
  GtkWindow* window_ = nullptr;
  std::atomic<int> code_{0};
};

std::string text_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

struct Shell::Impl {
  const AppContext& ctx;
  ShellOptions options;
  std::shared_ptr<GtkQueue> queue = GtkQueue::create();
  std::shared_ptr<PageSink> sink = std::make_shared<PageSink>(queue);
  std::shared_ptr<NativeSaveDialog> save_dialog = std::make_shared<NativeSaveDialog>(queue);
  std::shared_ptr<ShellExit> exit = std::make_shared<ShellExit>(queue);
  std::unique_ptr<Bridge> bridge;

  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::optional<Press> last_press;
  std::optional<ResizeEdge> cursor_edge;
  WindowState last_state;
  bool covered = false;
  bool last_focused = false;

  Impl(const AppContext& c, ShellOptions o) : ctx(c), options(o) {}

  // ---- Setup

  Status setup() {
    remove_update_leftovers();
    auto state = prepare_state(probe_data_folder_facts());
    if (!state) return fail(state.error());
    std::filesystem::path webview = webview_data_folder(state->data_folder);
    bridge = std::make_unique<Bridge>(std::move(*state), App{sink, save_dialog, exit});

    if (ctx.windows.empty()) return fail("The application has no main window");
    const WindowDef& def = ctx.windows.front();
    create_web_context(webview);
    create_window(def);

    if (auto monitor = platform::current_monitor(window)) {
      PixelSize size = to_whole_units(main_window_size(*monitor));
      gtk_window_resize(window, size.width, size.height);
    }
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
    webkit_web_view_load_uri(view, (kOrigin + def.page).c_str());
    return {};
  }

  void create_web_context(const std::filesystem::path& webview) {
    std::string data = webview.string();
    std::string cache = (webview / "cache").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    web_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    // Module scripts and fonts load in CORS mode; a secure scheme may use every page API.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_web_context_register_uri_scheme(web_context, kScheme, &Impl::on_scheme_request, this,
                                           nullptr);

    if (options.automation) {
      webkit_web_context_set_automation_allowed(web_context, TRUE);
      g_signal_connect(web_context, "automation-started", G_CALLBACK(&Impl::on_automation), this);
    }

    content = webkit_user_content_manager_new();
    const char* allow[] = {"velmo://app/*", nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_signal_connect(content, "script-message-with-reply-received::velmo",
                     G_CALLBACK(&Impl::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmo",
                                                                           nullptr);
  }

  void create_window(const WindowDef& def) {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, def.title.c_str());
    gtk_window_set_default_size(window, def.width, def.height);
    gtk_window_set_decorated(window, def.decorations);
    gtk_window_set_resizable(window, def.resizable);
    GdkGeometry geometry{};
    geometry.min_width = def.min_width;
    geometry.min_height = def.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);

    GdkRGBA background{def.background.r / 255.0, def.background.g / 255.0,
                       def.background.b / 255.0, 1.0};
    GtkCssProvider* css = gtk_css_provider_new();
    std::string rule = fmt::format("window {{ background-color: #{:02x}{:02x}{:02x}; }}",
                                   def.background.r, def.background.g, def.background.b);
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                        "user-content-manager", content,
                                        "is-controlled-by-automation", options.automation ? TRUE : FALSE,
                                        nullptr));
    webkit_web_view_set_background_color(view, &background);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The frame zooms out in a small window; WebKit applies this floor after the zoom, so no
    // label drops below a size that can still be read.
    webkit_settings_set_minimum_font_size(settings, 11);
    turn_off_view_transitions_without_compositing(settings);
    sink->attach(view);
    save_dialog->attach(window);
    exit->attach(window);

    g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(&Impl::on_create), this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(&Impl::on_press), this);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(&Impl::on_motion), this);
    g_signal_connect(view, "close", G_CALLBACK(&Impl::on_view_close), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(&Impl::on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(&Impl::on_destroy), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(&Impl::on_configure), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(&Impl::on_window_state), this);
    // Told when other windows cover it whole, where the X server can tell (not under a
    // compositing window manager, which draws every window off screen).
    gtk_widget_add_events(GTK_WIDGET(window), GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(window, "visibility-notify-event", G_CALLBACK(&Impl::on_visibility), this);
    g_signal_connect(window, "map-event", G_CALLBACK(&Impl::on_mapping), this);
    g_signal_connect(window, "unmap-event", G_CALLBACK(&Impl::on_mapping), this);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(&Impl::on_active), this);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  }

  // ---- The scheme

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!is_app_page(uri)) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not a launcher page");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // Media are read by ranges: the request's Range header picks the part that is answered.
    const char* range = nullptr;
    if (SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request)) {
      range = soup_message_headers_get_one(asked, "Range");
    }
    AssetResponse found = serve_asset(self->ctx, webkit_uri_scheme_request_get_path(request),
                                      range != nullptr ? std::string_view(range) : std::string_view());
    if (found.asset == nullptr) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "The page is missing");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The bytes are part of the executable: the stream reads them in place.
    GInputStream* stream = g_memory_input_stream_new_from_data(
        found.body.data(), static_cast<gssize>(found.body.size()), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(
        stream, static_cast<gint64>(found.body.size()));
    std::string type(found.asset->content_type);
    const char* reason = found.status == 206   ? "Partial Content"
                         : found.status == 416 ? "Range Not Satisfiable"
                                               : "OK";
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(found.status), reason);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (found.content_security_policy) {
      soup_message_headers_append(headers, "Content-Security-Policy",
                                  found.content_security_policy->c_str());
    }
    for (const auto& [name, value] : found.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  // ---- Navigation

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Outside pages never load here: the page opens them in the browser through `open_link`.
    if (is_app_page(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no second window
  }

  // ---- Automation

  static void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->ctx.product_name.c_str());
    webkit_application_info_set_version(info, VELMO_VERSION_PARTS);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&Impl::on_automation_view), self);
  }

  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Impl*>(data)->view;
  }

  // ---- Messages from the page

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    // Only our own pages may reach the launcher.
    if (!is_app_page(webkit_web_view_get_uri(self->view))) {
      pending->send(std::unexpected(std::string("This page may not call the launcher")));
      return TRUE;
    }
    std::string text;
    if (jsc_value_is_string(value)) {
      char* raw = jsc_value_to_string(value);
      text = raw;
      g_free(raw);
    }
    auto message = read_page_message(text);
    if (!message) {
      pending->send(std::unexpected(std::move(message.error())));
      return TRUE;
    }
    std::string& kind = message->kind;
    std::string& name = message->name;
    Json& args = message->args;
    if (kind == "command") {
      self->command(std::move(name), std::move(args), pending);
    } else if (kind == "shell") {
      self->shell_operation(name, args, pending);
    } else {
      pending->send(std::unexpected(std::string("The launcher could not read this request")));
    }
    return TRUE;
  }

  void command(std::string name, Json args, const ReplyPtr& pending) {
    std::string shown = name;
    auto queue_ref = queue;
    bool routed = bridge->dispatch(std::move(name), std::move(args), window,
                                   [queue_ref, pending](Reply answer) {
                                     // Written here, on the command's thread: a large answer
                                     // never holds up the window.
                                     queue_ref->post([pending, text = reply_envelope(answer)] {
                                       pending->send_envelope(text);
                                     });
                                   });
    if (!routed) pending->send(std::unexpected(command_not_found_text(shown)));
  }

  // ---- The shell's own operations

  // No flags before the window is realised.
  GdkWindowState window_state() const {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
  }

  void shell_operation(const std::string& name, const Json& args, const ReplyPtr& pending) {
    GdkWindowState state = window_state();
    if (name == "window.minimize") {
      gtk_window_iconify(window);
      pending->send(Json(nullptr));
    } else if (name == "window.toggleMaximize") {
      if (state & GDK_WINDOW_STATE_MAXIMIZED) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      pending->send(Json(nullptr));
    } else if (name == "window.close") {
      pending->send(Json(nullptr));
      gtk_window_close(window);
    } else if (name == "window.startDragging") {
      start_dragging();
      pending->send(Json(nullptr));
    } else if (name == "window.isMaximized") {
      pending->send(Json((state & GDK_WINDOW_STATE_MAXIMIZED) != 0));
    } else if (name == "window.isMinimized") {
      pending->send(Json((state & GDK_WINDOW_STATE_ICONIFIED) != 0));
    } else if (name == "window.isHidden") {
      pending->send(Json(hidden(state)));
    } else if (name == "window.isFocused") {
      pending->send(Json(gtk_window_is_active(window) != FALSE));
    } else if (name == "dialog.open") {
      open_dialog(args, pending);
    } else if (name == "dialog.alert") {
      message_box(text_arg(args, "text"), false, nullptr);
      pending->send(Json(nullptr));  // the page does not wait for the player
    } else if (name == "dialog.confirm") {
      message_box(text_arg(args, "text"), true, pending);
    } else {
      pending->send(std::unexpected(fmt::format("Unknown window operation {}", name)));
    }
  }

  void start_dragging() {
    if (last_press) {
      gtk_window_begin_move_drag(window, static_cast<gint>(last_press->button),
                                 static_cast<gint>(last_press->x_root),
                                 static_cast<gint>(last_press->y_root), last_press->time);
      return;
    }
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return;
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
  }

  struct DialogRun {
    ReplyPtr pending;
    bool multiple = false;
  };

  // What the default path names, as far as the picker needs it.
  enum class DefaultPlace { none, folder, file };

  struct DialogRequest {
    ReplyPtr pending;
    bool directory = false, multiple = false;
    std::string title, default_path;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    bool shown = false;  // on the GTK thread only
  };

  // How long the picker waits for the file system to say what the default path is; a dead
  // mount then opens it without its default.
  static constexpr guint kDefaultPathWaitMs = 1500;

  void open_dialog(const Json& options, const ReplyPtr& pending) {
    if (!options.is_object()) {
      pending->send(std::unexpected(std::string("The dialog's options must be an object")));
      return;
    }
    auto request = std::make_shared<DialogRequest>();
    request->pending = pending;
    try {
      request->directory = options.value("directory", false);
      request->multiple = options.value("multiple", false);
      request->title = options.value("title", std::string());
      request->default_path = options.value("defaultPath", std::string());
      if (options.contains("filters") && !options["filters"].is_null()) {
        for (const auto& f : options["filters"]) {
          request->filters.emplace_back(f.at("name").get<std::string>(),
                                        f.at("extensions").get<std::vector<std::string>>());
        }
      }
    } catch (const Json::exception& e) {
      pending->send(std::unexpected(fmt::format("Invalid dialog options: {}", e.what())));
      return;
    }
    if (request->default_path.empty()) {
      show_dialog(*request, DefaultPlace::none);
      return;
    }
    // Asking the file system can hang on a dead mount: never on the window's thread.
    std::thread([this, request, queue_ref = queue] {
      std::error_code ec;
      DefaultPlace place = std::filesystem::is_directory(request->default_path, ec) ? DefaultPlace::folder
                           : std::filesystem::exists(request->default_path, ec)    ? DefaultPlace::file
                                                                                   : DefaultPlace::none;
      queue_ref->post([this, request, place] { show_dialog(*request, place); });
    }).detach();
    auto* held = new std::pair<Impl*, std::shared_ptr<DialogRequest>>(this, request);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kDefaultPathWaitMs,
        [](gpointer p) -> gboolean {
          auto* h = static_cast<std::pair<Impl*, std::shared_ptr<DialogRequest>>*>(p);
          h->first->show_dialog(*h->second, DefaultPlace::none);
          return G_SOURCE_REMOVE;
        },
        held, [](gpointer p) { delete static_cast<std::pair<Impl*, std::shared_ptr<DialogRequest>>*>(p); });
  }

  // On the GTK thread; the first call for a request opens its picker, later ones do nothing.
  void show_dialog(DialogRequest& request, DefaultPlace place) {
    if (request.shown) return;
    request.shown = true;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.empty() ? nullptr : request.title.c_str(), window,
        request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    if (place == DefaultPlace::folder) {
      gtk_file_chooser_set_current_folder(chooser, request.default_path.c_str());
    } else if (place == DefaultPlace::file) {
      gtk_file_chooser_set_filename(chooser, request.default_path.c_str());
    }
    for (const auto& [filter_name, extensions] : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, filter_name.c_str());
      for (const auto& ext : extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    }
    auto* run = new DialogRun{request.pending, request.multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(&Impl::on_dialog_response), run);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  static void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
    Json answer(nullptr);
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      Json list = Json::array();
      for (GSList* it = names; it != nullptr; it = it->next) {
        list.push_back(std::string(static_cast<char*>(it->data)));
      }
      g_slist_free_full(names, g_free);
      if (run->multiple) {
        answer = std::move(list);
      } else if (!list.empty()) {
        answer = list.front();
      }
    }
    run->pending->send(answer);
    g_object_unref(dialog);
  }

  struct MessageRun {
    ReplyPtr pending;  // none for an alert
  };

  void message_box(const std::string& text, bool confirm, const ReplyPtr& pending) {
    GtkWidget* box = gtk_message_dialog_new(
        window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), ctx.product_name.c_str());
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
    // Enter chooses OK, as the first button of a Windows message box.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    g_signal_connect(box, "response", G_CALLBACK(&Impl::on_message_response), new MessageRun{pending});
    gtk_widget_show(box);
  }

  static void on_message_response(GtkDialog* box, gint response, gpointer data) {
    std::unique_ptr<MessageRun> run(static_cast<MessageRun*>(data));
    if (run->pending) run->pending->send(Json(response == GTK_RESPONSE_OK));
    gtk_widget_destroy(GTK_WIDGET(box));
  }

  // ---- Window events

  // Where the frameless window can be resized: not while it fills the screen.
  std::optional<ResizeEdge> edge_at(double x, double y) {
    if (!gtk_window_get_resizable(window)) return std::nullopt;
    GdkWindowState state = window_state();
    if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return std::nullopt;
    return resize_edge_at(x, y, gtk_widget_get_allocated_width(GTK_WIDGET(view)),
                          gtk_widget_get_allocated_height(GTK_WIDGET(view)));
  }

  static GdkWindowEdge gdk_edge(ResizeEdge e) {
    switch (e) {
      case ResizeEdge::north_west: return GDK_WINDOW_EDGE_NORTH_WEST;
      case ResizeEdge::north: return GDK_WINDOW_EDGE_NORTH;
      case ResizeEdge::north_east: return GDK_WINDOW_EDGE_NORTH_EAST;
      case ResizeEdge::west: return GDK_WINDOW_EDGE_WEST;
      case ResizeEdge::east: return GDK_WINDOW_EDGE_EAST;
      case ResizeEdge::south_west: return GDK_WINDOW_EDGE_SOUTH_WEST;
      case ResizeEdge::south: return GDK_WINDOW_EDGE_SOUTH;
      case ResizeEdge::south_east: return GDK_WINDOW_EDGE_SOUTH_EAST;
    }
    return GDK_WINDOW_EDGE_SOUTH_EAST;
  }

  static const char* cursor_name(ResizeEdge e) {
    switch (e) {
      case ResizeEdge::north_west: return "nw-resize";
      case ResizeEdge::north: return "n-resize";
      case ResizeEdge::north_east: return "ne-resize";
      case ResizeEdge::west: return "w-resize";
      case ResizeEdge::east: return "e-resize";
      case ResizeEdge::south_west: return "sw-resize";
      case ResizeEdge::south: return "s-resize";
      case ResizeEdge::south_east: return "se-resize";
    }
    return "default";
  }

  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    if (auto edge = self->edge_at(event->x, event->y); edge && event->button == GDK_BUTTON_PRIMARY) {
      gtk_window_begin_resize_drag(self->window, gdk_edge(*edge), static_cast<gint>(event->button),
                                   static_cast<gint>(event->x_root),
                                   static_cast<gint>(event->y_root), event->time);
      return TRUE;  // a press on the border resizes; the page never sees it
    }
    self->last_press = Press{event->button, event->x_root, event->y_root, event->time};
    return FALSE;  // the page gets the press as usual
  }

  static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto edge = self->edge_at(event->x, event->y);
    if (edge == self->cursor_edge) return FALSE;
    self->cursor_edge = edge;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr) return FALSE;
    // Off the border the page's own cursor returns with its next change; until then the default.
    GdkCursor* cursor =
        edge ? gdk_cursor_new_from_name(gdk_window_get_display(gdk), cursor_name(*edge)) : nullptr;
    gdk_window_set_cursor(gdk, cursor);
    if (cursor) g_object_unref(cursor);
    return FALSE;
  }

  // The automation session ends by closing the view: the launcher closes as on a close request.
  static void on_view_close(WebKitWebView*, gpointer data) {
    gtk_window_close(static_cast<Impl*>(data)->window);
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    handle_window_close(static_cast<Impl*>(data)->bridge->state());
    return FALSE;  // the close goes ahead
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->queue->close();
    self->sink->attach(nullptr);
    gtk_main_quit();
  }

  bool hidden(GdkWindowState state) const {
    return (state & GDK_WINDOW_STATE_ICONIFIED) != 0 || covered ||
           gtk_widget_get_mapped(GTK_WIDGET(window)) == FALSE;
  }

  void send_window_state() {
    WindowState now;
    gtk_window_get_size(window, &now.width, &now.height);
    GdkWindowState state = window_state();
    now.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    now.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    now.hidden = hidden(state);
    if (now == last_state) return;
    last_state = now;
    Json payload = Json::object();
    payload["width"] = now.width;
    payload["height"] = now.height;
    payload["maximized"] = now.maximized;
    payload["minimized"] = now.minimized;
    payload["hidden"] = now.hidden;
    sink->emit_now("shell:resized", payload);
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The size GTK reports is settled only after this event has been handled.
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer d) -> gboolean {
      static_cast<Impl*>(d)->send_window_state();
      return G_SOURCE_REMOVE;
    }, self, nullptr);
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
    static_cast<Impl*>(data)->send_window_state();
    return FALSE;
  }

  static gboolean on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->covered = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
    self->send_window_state();
    return FALSE;
  }

  static gboolean on_mapping(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Impl*>(data)->send_window_state();
    return FALSE;
  }

  static void on_active(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    bool focused = gtk_window_is_active(self->window) != FALSE;
    if (focused == self->last_focused) return;
    self->last_focused = focused;
    Json payload = Json::object();
    payload["focused"] = focused;
    self->sink->emit_now("shell:focus", payload);
  }
};

Shell::Shell(const AppContext& ctx, ShellOptions options)
    : impl_(std::make_unique<Impl>(ctx, options)) {}

Shell::~Shell() = default;

Status Shell::setup() { return impl_->setup(); }

int Shell::run() {
  gtk_main();
  return impl_->exit->code();
}

}  // namespace velmo::shell

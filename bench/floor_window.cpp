// The floor of bench_startup: a bare WebKitGTK window that loads one static page and answers
// the page's one call at once. A program of its own, built against WebKitGTK alone, so that
// nothing of the launcher or of the tests' libraries is in what it costs to start.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kFloorScript = R"JS(
window.velmoShell = { invoke: () => window.webkit.messageHandlers.velmo.postMessage("")
  .then(() => null) };
)JS";

// Stays null until main builds the view, which happens before the main loop delivers any signal,
// so the callbacks find it set.
WebKitWebView* floor_view = nullptr;

// Answers each message before returning, without reading its body. The null is made in the
// message's own JavaScript context, since a JSCValue belongs to one context.
gboolean floor_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                       gpointer) {
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  // TRUE marks the message as handled, so WebKit runs no further handler for it.
  return TRUE;
}

// Gives an automation session the view that already exists instead of opening a second one.
WebKitWebView* floor_automation_view(WebKitAutomationSession*, gpointer) { return floor_view; }

void floor_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(floor_automation_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(floor_automation), nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(
      kFloorScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // Connected before the handler is registered, so no message can arrive without a receiver. The
  // part after "::" must equal the name registered below and the one the script posts to.
  g_signal_connect(content, "script-message-with-reply-received::velmo", G_CALLBACK(floor_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmo", nullptr);
  // The context, the content manager and the automation flag can only be given while the view is
  // constructed, hence g_object_new with properties.
  floor_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content,
                                            "is-controlled-by-automation", TRUE, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1382, 864);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(floor_view));
  // A close asked by the page or by automation destroys the window, whose "destroy" signal then
  // ends gtk_main.
  g_signal_connect(floor_view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) {
                     gtk_widget_destroy(GTK_WIDGET(w));
                   }), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  // Loaded last, when the script, the message handler and the window are all in place.
  webkit_web_view_load_html(floor_view, "<!doctype html><title>floor</title><p>floor</p>",
                            "about:blank");
  gtk_main();
  return 0;
}


// The floors of the page-bridge benchmark: the least WebKitGTK needs for a page
// call with an answer, and for an event from the program to a page.
//
//   bridge_floor calls URL    a handler "echo" (script message with reply)
//                             that answers each message with itself
//   bridge_floor events URL   a handler "start" whose message asks for N
//                             events: each is one
//                             webkit_web_view_call_async_javascript_function
//                             of the page's onEvent(event, payload)
// The page at URL drives the run and reports its figures to its server.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;
constexpr int kUsageExitCode = 2;
constexpr char kDeliverScript[] = "return onEvent(event, payload);";

gboolean on_echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

void on_delivered(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) g_object_unref(value);
}

gboolean on_start(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer view) {
  const int count = jsc_value_to_int32(message);
  for (int index = 0; index < count; ++index) {
    const std::string payload = "{\"downloaded\":" + std::to_string(index) + ",\"total\":" + std::to_string(count) + "}";
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "event", "s", "bench-event");
    g_variant_dict_insert(&arguments, "payload", "s", payload.c_str());
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), kDeliverScript, -1,
                                                   g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                   on_delivered, nullptr);
  }
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "calls" && mode != "events") {
    std::fprintf(stderr, "usage: %s calls|events URL\n", argv[0]);
    return kUsageExitCode;
  }
  if (!gtk_init_check(nullptr, nullptr)) return EXIT_FAILURE;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* web_view = webkit_web_view_new_with_user_content_manager(content);
  const char* handler = mode == "calls" ? "echo" : "start";
  const std::string signal = std::string("script-message-with-reply-received::") + handler;
  g_signal_connect(content, signal.c_str(), mode == "calls" ? G_CALLBACK(on_echo) : G_CALLBACK(on_start), web_view);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler, nullptr);

  gtk_container_add(GTK_CONTAINER(window), web_view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), argv[2]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

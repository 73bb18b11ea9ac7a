// The floor of the start-up benchmark: the least a GTK 3 program needs to show
// one page in WebKitGTK. A window of the shell's size with one web view that
// loads the address given on the command line; nothing else, so that whatever
// the shell spends beyond this is the shell's own.
//
// usage: startup_floor URL

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

// The shell's main window size, so that both draw the same number of pixels.
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;
constexpr int kUsageExitCode = 2;
constexpr int kNoDisplayExitCode = 1;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return kUsageExitCode;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return kNoDisplayExitCode;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* web_view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), web_view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), argv[1]);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}

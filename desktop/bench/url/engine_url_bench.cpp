// The page engine's own URL parse of the addresses url_parse_bench parses:
// `new URL(address)` in a loop inside a WebKitGTK page, timed by the page.
// Prints one JSON line per address set: {"name":…,"ns_per_byte":…}. It
// includes what a page pays around the parse (the call into the engine and
// the URL object), which is how the engine's parse reaches any page.
//
// usage: engine_url_bench [SECONDS_PER_SET]   (needs a display)

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_addresses.hpp"

namespace {

constexpr int kNoDisplayExitCode = 1;
constexpr int kScriptFailedExitCode = 3;
constexpr double kDefaultSecondsPerSet = 1.0;

// Runs every set for at least `seconds`, after one untimed round, and
// answers a JSON list of {name, ns_per_byte}.
constexpr char kBenchScript[] = R"js(
const results = [];
for (const set of sets) {
  let bytes = 0;
  for (const address of set.addresses) { new URL(address); bytes += new TextEncoder().encode(address).length; }
  let rounds = 0;
  const start = performance.now();
  let elapsed = 0;
  while (elapsed < seconds * 1000) {
    for (const address of set.addresses) new URL(address);
    ++rounds;
    elapsed = performance.now() - start;
  }
  results.push({name: set.name, ns_per_byte: elapsed * 1e6 / (rounds * bytes)});
}
return JSON.stringify(results);
)js";

struct Run {
  std::string sets_json;
  double seconds = kDefaultSecondsPerSet;
  int exit_code = 0;
};

void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<Run*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    std::fprintf(stderr, "benchmark script failed: %s\n", error != nullptr ? error->message : "?");
    if (error != nullptr) g_error_free(error);
    run->exit_code = kScriptFailedExitCode;
  } else {
    char* text = jsc_value_to_string(value);
    for (const auto& line : nlohmann::json::parse(text)) std::printf("%s\n", line.dump().c_str());
    g_free(text);
    g_object_unref(value);
  }
  gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* run = static_cast<Run*>(data);
  // The address sets travel as one JSON text, parsed in the page.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "sets_json", "s", run->sets_json.c_str());
  g_variant_dict_insert(&arguments, "seconds", "d", run->seconds);
  const std::string script = std::string("const sets = JSON.parse(sets_json);\n") + kBenchScript;
  webkit_web_view_call_async_javascript_function(view, script.c_str(), -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, on_script_done, run);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSecondsPerSet;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return kNoDisplayExitCode;
  }
  nlohmann::json sets = nlohmann::json::array();
  for (const auto& set : quorin::bench::bench_addresses()) {
    sets.push_back({{"name", set.name}, {"addresses", set.addresses}});
  }
  Run run{sets.dump(), seconds};
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* web_view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), web_view);
  gtk_widget_show_all(window);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), &run);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(web_view), "<html><body></body></html>", "https://bench.invalid/");
  gtk_main();
  return run.exit_code;
}

// The shell side of the event benchmark: the shell's own platform, application
// context and page bridge, showing the address on its command line in the
// window "main". A `desktop_notify` call from the page starts a burst of N
// events (N in the call's `title`), each emitted as the update task emits its
// progress; the page reports its own figures to its server.
//
// usage: event_bench_shell URL

#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "build_settings.hpp"
#include "core/app_context/app_context.hpp"
#include "core/built_in_files/generated_table.hpp"
#include "core/commands/argument_reader.hpp"
#include "platform/application.hpp"

extern "C" const unsigned char quorin_icon_ico[];
extern "C" const unsigned char quorin_icon_ico_end[];

namespace {

using namespace quorin;
constexpr int kUsageExitCode = 2;
constexpr int kStartFailureExitCode = 101;

bool handle(platform::Application& app, CommandCall& call) {
  if (call.name != "desktop_notify") return false;
  auto title = read_string_argument(call.args, "title", call.name);
  std::uint64_t count = 0;
  if (!title || std::from_chars(title->data(), title->data() + title->size(), count).ec != std::errc()) {
    call.responder->reject("desktop_notify: `title` must hold the number of events");
    return true;
  }
  for (std::uint64_t index = 0; index < count; ++index) {
    app.emit("bench-event", {{"downloaded", index}, {"total", count}});
  }
  call.responder->resolve("started");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return kUsageExitCode;
  }
  const std::string url = argv[1];
  platform::AppBuilder builder;
  // The single-instance service also gives the page views their data store.
  builder.register_single_instance([](platform::Application&, platform::SecondLaunch) {})
      .command_handler(handle)
      .setup([&url](platform::Application& app) -> Result<void> {
    auto window = app.create_window({.label = "main", .url = url, .title = "bench", .width = 1280, .height = 800});
    if (!window) return window.error();
    return (*window)->show();
  });
  auto context = build_app_context({
      .platform_domain = build_settings::kPlatformDomain,
      .icon_resource = std::span(quorin_icon_ico, quorin_icon_ico_end),
      .system_icon_size = {32, 32},
      .built_in_files = &generated_built_in_files(),
      .page_scripts = builder.page_scripts(),
  });
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().text.c_str());
    return kStartFailureExitCode;
  }
  auto ran = builder.run(std::move(context).value());
  if (!ran) {
    std::fprintf(stderr, "%s\n", ran.error().text.c_str());
    return kStartFailureExitCode;
  }
  return *ran;
}

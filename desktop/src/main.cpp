// The shell's start routine: the whole life of the desktop program runs inside
// shell_main. It reads neither the command line nor the environment.

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "build_settings.hpp"
#include "core/app_context/app_context.hpp"
#include "core/built_in_files/generated_table.hpp"
#include "core/common/os_error.hpp"
#include "platform/application.hpp"
#include "shell/page_commands.hpp"
#include "shell/window_lifecycle.hpp"

extern "C" const unsigned char quorin_icon_ico[];
extern "C" const unsigned char quorin_icon_ico_end[];

namespace quorin {
namespace {

constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;  // 8 MiB
constexpr char kContextThreadName[] = "create-context";
constexpr int kStartFailureExitCode = 101;
// The standard icon size of the freedesktop icon theme for application icons.
constexpr SystemIconSize kStandardIconSize{32, 32};

struct ContextJob {
  AppContextSources sources;
  std::optional<Result<AppContext>> built;
};

void* build_context_on_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  job->built.emplace(build_app_context(std::move(job->sources)));
  return nullptr;
}

void fail_start(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Builds the context on a thread of its own with an 8 MiB stack and waits
// for it; the finished context comes back through the thread's result.
std::optional<AppContext> build_context(PageScripts page_scripts) {
  ContextJob job{.sources = {
                     .platform_domain = build_settings::kPlatformDomain,
                     .version = build_settings::kVersion,
                     .icon_resource = std::span(quorin_icon_ico, quorin_icon_ico_end),
                     .system_icon_size = kStandardIconSize,
                     .built_in_files = &generated_built_in_files(),
                     .page_scripts = std::move(page_scripts),
                 },
                 .built = std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStackBytes);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_context_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    fail_start("unable to create thread with 8MiB stack: " + os_error_text(created));
    return std::nullopt;
  }
  pthread_setname_np(thread, kContextThreadName);
  pthread_join(thread, nullptr);
  if (!job.built || !*job.built) {
    fail_start("the generated application context failed during creation: " +
               (job.built ? job.built->error().text : std::string("no context")));
    return std::nullopt;
  }
  return std::move(*job.built).value();
}

}  // namespace

int shell_main() {
  platform::AppBuilder builder;
  builder.register_page_notification_service()
      .register_single_instance(shell::on_second_instance)
      .command_handler(shell::handle_page_command)
      .setup(shell::setup_shell)
      .on_window_event(shell::hide_on_close)
      .on_notification_click(shell::show_main_window);

  auto context = build_context(builder.page_scripts());
  if (!context) return kStartFailureExitCode;

  auto ran = builder.run(std::move(*context));
  if (!ran) {
    fail_start("failed to run QUORIN desktop: " + ran.error().text);
    return kStartFailureExitCode;
  }
  return *ran;
}

}  // namespace quorin

int main() {
  const int exit_code = quorin::shell_main();
  // The process ends here: an update download in flight on a worker thread
  // stops where it is, without running static destructors under it.
  std::fflush(nullptr);
  _exit(exit_code);
}

#pragma once
// The shell's command handler as the platform calls it: the three commands
// with their operations (desktop notifications, the self-update).

#include "core/commands/dispatch_command.hpp"
#include "platform/application.hpp"

namespace quorin::shell {

bool handle_page_command(platform::Application& app, CommandCall& call);

}  // namespace quorin::shell

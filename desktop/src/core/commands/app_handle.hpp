#pragma once
// What the core may ask of the running application. Every member may be called
// from any thread; the platform carries the work out on the event loop's thread
// in the order it was issued.
//
// Once the program has begun to end (the tray's quit, or an installer taking
// over), the handle stops handing work over: events are refused, a second exit
// request is ignored, and stopping() tells long work (a download) to give up.
// Workers may keep the handle after the application itself has gone.

#include <string_view>

#include <nlohmann/json.hpp>

namespace quorin {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Hands `payload` (serialised as compact JSON) to every page of the shell
  // under `event`. Returns false when it could not be handed over (the program
  // is ending); callers that fire and forget ignore the result.
  virtual bool emit(std::string_view event, const nlohmann::json& payload) = 0;

  // Ends the event loop; the process then exits with `exit_code`. Only the
  // first request counts.
  virtual void request_exit(int exit_code) = 0;

  // True once an exit has been requested or the event loop has ended.
  virtual bool stopping() const = 0;
};

}  // namespace quorin

#pragma once
// What the core may ask of the running application. Every member may be called
// from any thread; the platform carries the work out on the event loop's thread
// in the order it was issued.

#include <string_view>

#include <nlohmann/json.hpp>

namespace quorin {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Hands `payload` (serialised as compact JSON) to every page of the shell
  // under `event`. Returns false when it could not be handed over; callers
  // that fire and forget ignore the result.
  virtual bool emit(std::string_view event, const nlohmann::json& payload) = 0;

  // Ends the event loop; the process then exits with `exit_code`.
  virtual void request_exit(int exit_code) = 0;
};

}  // namespace quorin

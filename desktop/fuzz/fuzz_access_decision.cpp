// The access decision on any page address: the verdict kept for an address
// must decide every operation as a fresh classification does.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/permissions/operations.hpp"
#include "core/permissions/permission_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quorin::PermissionTable table = std::move(quorin::PermissionTable::build("quorin.test")).value();
  static quorin::PageVerdictCache cache;
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  const quorin::PageVerdict& kept = cache.verdict_for(table, address);
  const quorin::PageVerdict fresh = quorin::PageVerdict::classify(table, address);
  for (std::string_view operation : {quorin::operations::kDesktopNotify, quorin::operations::kWindowShow,
                                     quorin::operations::kWindowMinimize}) {
    for (std::string_view window : {"main", "other"}) {
      if (table.allows(operation, window, kept) != table.allows(operation, window, fresh)) std::abort();
    }
  }
  return 0;
}

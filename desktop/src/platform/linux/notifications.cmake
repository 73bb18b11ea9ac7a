# Desktop notifications through the session bus's notification server.
if(NOT TARGET PkgConfig::GIO)
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
endif()
add_library(quorin_platform_notifications STATIC
  "${CMAKE_CURRENT_LIST_DIR}/desktop_notifier.cpp")
target_link_libraries(quorin_platform_notifications
  PUBLIC quorin_core_common PkgConfig::GIO
  PRIVATE quorin_config)

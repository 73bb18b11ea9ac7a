# The update that the self-update test and the local demo platform offer: this
# same source configured a second time as the next patch version (this build's
# domain and web client, no tests), and its installer made by CPack exactly as
# a release's is. Its own build is incremental; only the installer is packed
# again on every build.
#
# Sets QUORIN_NEWER_VERSION and QUORIN_NEWER_INSTALLER (the installer's path).

include_guard(GLOBAL)
include(ExternalProject)

if(NOT QUORIN_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "the version ${QUORIN_VERSION} has no patch number to count up")
endif()
math(EXPR newer_patch "${CMAKE_MATCH_3} + 1")
set(QUORIN_NEWER_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${newer_patch}")

get_target_property(newer_web_client quorin_built_in_web_files QUORIN_EMBEDDED_DIST)
set(newer_build "${CMAKE_BINARY_DIR}/newer-${QUORIN_NEWER_VERSION}")
ExternalProject_Add(quorin_desktop_newer
  SOURCE_DIR "${CMAKE_SOURCE_DIR}"
  BINARY_DIR "${newer_build}"
  CMAKE_ARGS
    -DQUORIN_VERSION_OVERRIDE=${QUORIN_NEWER_VERSION}
    -DQUORIN_PLATFORM_DOMAIN=${QUORIN_PLATFORM_DOMAIN}
    -DQUORIN_WEB_DIST_DIR=${newer_web_client}
    -DQUORIN_BUILD_TESTS=OFF
    -DQUORIN_BUILD_BENCHMARKS=OFF
    -DQUORIN_BUILD_NEWER_VERSION=OFF
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  BUILD_COMMAND "${CMAKE_COMMAND}" --build "${newer_build}" --parallel 8 --target quorin-desktop quorin_update_module
  COMMAND "${CMAKE_COMMAND}" -E chdir "${newer_build}" cpack -G External --config CPackConfig.cmake
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS quorin_built_in_web_files)
set(QUORIN_NEWER_INSTALLER
  "${newer_build}/packages/quorin-desktop-${QUORIN_NEWER_VERSION}-linux-x86_64.run")

cmake_minimum_required(VERSION 3.25)
# cmake -DDOMAIN=... -P check_platform_domain.cmake
# Runs the configure-time check of the platform domain on one value.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/BuildSettings.cmake")
quorin_check_platform_domain("${DOMAIN}" canonical)
message(STATUS "canonical: ${canonical}")

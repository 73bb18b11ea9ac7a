# Helpers shared by the shell's CMake files.

# The web-platform-tests data the conformance tests read; a checkout whose
# shared folder lies elsewhere (a second work tree) names it here.
set(QUORIN_SHARED_TESTDATA_DIR "${QUORIN_REPO_ROOT}/../shared/testdata" CACHE PATH
    "Folder of the shared web-platform-tests data")

# quorin_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [TIMEOUT seconds])
# One GoogleTest executable, registered with CTest test by test.
function(quorin_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main quorin_common)
  target_compile_definitions(${name} PRIVATE
    QUORIN_TEST_DATA_DIR="${QUORIN_REPO_ROOT}/desktop/tests/data"
    QUORIN_SHARED_TESTDATA_DIR="${QUORIN_SHARED_TESTDATA_DIR}")
  include(GoogleTest)
  # The label list reaches the discovered tests only with its separators escaped.
  set(labels unit ${ARG_LABELS})
  string(REPLACE ";" "\\;" labels "${labels}")
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}" ${timeout})
endfunction()

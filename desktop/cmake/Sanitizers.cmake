# AddressSanitizer and UndefinedBehaviorSanitizer for a checking build of the
# whole shell, its tests and its benchmarks (QUORIN_SANITIZE=ON; never for the
# program that ships). Any finding stops the process with a report on standard
# error, so a test that meets one fails.
#
# The sanitizers reach only the shell's own code; GTK, WebKit and the other
# system libraries run uninstrumented. The program ends with _exit, so leak
# checking, which runs at normal exit only, covers the unit tests.

include_guard(GLOBAL)

option(QUORIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(QUORIN_SANITIZE)
  set(QUORIN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${QUORIN_SANITIZER_FLAGS}>")
  add_link_options(-fsanitize=address,undefined)
endif()

# Hardening of the shell's program image.
#
# The program ships as a position-independent executable with a non-executable
# stack, a fully read-only relocation table after start-up, fortified libc calls,
# stack canaries, and an empty export table. Every object that ends up in the
# program is built with the compile-time parts (set here for the whole project);
# quorin_harden_executable() adds the parts that belong to one program target.

include_guard(GLOBAL)

# Relocatable code everywhere: a PIE may only link position-independent objects,
# and the core's static libraries are linked into the program.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(QUORIN_HARDENING_COMPILE_OPTIONS
  -fstack-protector-strong
  # glibc checks buffer sizes at run time; it needs optimisation to see them,
  # so Debug builds (-O0) go without.
  $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
  $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)

add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${QUORIN_HARDENING_COMPILE_OPTIONS}>")

set(QUORIN_HARDENING_LINK_OPTIONS
  -pie
  # The embedded data objects and every library carry .note.GNU-stack; this
  # keeps the stack non-executable even if one object forgets it.
  LINKER:-z,noexecstack
  # Full RELRO: resolve every import at load time, then make the GOT read-only.
  LINKER:-z,relro
  LINKER:-z,now)

# quorin_harden_executable(TARGET)
# Builds TARGET as a hardened PIE that exports no symbols. Calling it twice on
# the same target is harmless.
function(quorin_harden_executable target)
  get_target_property(done ${target} QUORIN_HARDENED)
  if(done)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    # -fPIE for the target's own sources; -pie comes with the link options.
    POSITION_INDEPENDENT_CODE ON
    # No -rdynamic: the program's own functions stay out of the dynamic table.
    ENABLE_EXPORTS OFF
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    QUORIN_HARDENED ON)
  target_link_options(${target} PRIVATE ${QUORIN_HARDENING_LINK_OPTIONS})
  # GLib's gmodule, which GTK and WebKit pull in, puts -Wl,--export-dynamic in
  # every program's link flags. Given as a link item, this comes after those
  # flags on the command line and wins.
  target_link_libraries(${target} PRIVATE "-Wl,--no-export-dynamic")
endfunction()

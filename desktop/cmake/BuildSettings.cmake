# Checks of the build settings, made when the build is configured so that a
# setting the program could not use stops the build instead of the program.

include_guard(GLOBAL)

# quorin_check_platform_domain(DOMAIN OUT_VAR)
# The platform domain must be a plain DNS name: dot-separated labels of
# letters, digits and "-" (or non-ASCII letters, which the program turns into
# their ASCII form with IDNA), no label empty or longer than 63 bytes, none
# starting or ending with "-", and no all-numeric last label (that would be an
# address). Anything else ("/", ":", "*", a blank, a trailing dot) would form
# other page-permission patterns and update addresses than the ones meant.
# OUT_VAR receives the domain with its ASCII letters in lower case; the
# program canonicalises it once more, with IDNA, when it builds its
# configuration.
function(quorin_check_platform_domain domain out_var)
  set(problem "")
  string(LENGTH "${domain}" length)
  if(length EQUAL 0 OR length GREATER 253)
    set(problem "it must be 1 to 253 bytes long")
  else()
    # What is left after removing every allowed ASCII byte must hold no ASCII.
    string(REGEX REPLACE "[A-Za-z0-9.-]" "" rest "${domain}")
    string(REGEX MATCH "[\t\r\n -~]" forbidden "${rest}")
    if(NOT forbidden STREQUAL "")
      set(problem "it holds \"${forbidden}\"; only letters, digits, \"-\" and \".\" may appear")
    else()
      string(REPLACE "." ";" labels "${domain}.")
      # A trailing "." above makes the last list item empty; a domain that
      # already ends with "." (or holds "..") leaves an empty label before it.
      list(POP_BACK labels)
      foreach(label IN LISTS labels)
        string(LENGTH "${label}" label_length)
        if(label_length EQUAL 0)
          set(problem "it has an empty label (a leading, trailing or doubled \".\")")
        elseif(label_length GREATER 63)
          set(problem "the label \"${label}\" is longer than 63 bytes")
        elseif(label MATCHES "^-" OR label MATCHES "-$")
          set(problem "the label \"${label}\" starts or ends with \"-\"")
        endif()
      endforeach()
      list(GET labels -1 last)
      if(problem STREQUAL "" AND last MATCHES "^[0-9]+$")
        set(problem "its last label is a number, so it reads as an address")
      endif()
    endif()
  endif()
  if(NOT problem STREQUAL "")
    message(FATAL_ERROR "QUORIN_PLATFORM_DOMAIN \"${domain}\" is not a plain DNS name: ${problem}")
  endif()
  string(TOLOWER "${domain}" lower)
  set(${out_var} "${lower}" PARENT_SCOPE)
endfunction()

# quorin_program_version(OUT_VAR)
# The version the program is built as: the project's, or QUORIN_VERSION_OVERRIDE
# when set, which must be three dot-separated numbers as the project's is.
function(quorin_program_version out_var)
  set(version "${PROJECT_VERSION}")
  if(NOT QUORIN_VERSION_OVERRIDE STREQUAL "")
    if(NOT QUORIN_VERSION_OVERRIDE MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$")
      message(FATAL_ERROR "QUORIN_VERSION_OVERRIDE \"${QUORIN_VERSION_OVERRIDE}\" is not a version like 1.2.3")
    endif()
    set(version "${QUORIN_VERSION_OVERRIDE}")
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

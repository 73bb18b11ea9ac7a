# Builds the web client and takes a private copy of its build output:
#   cmake -DWEB_DIR=... -DDIST_DIR=... -DCOPY_DIR=... -DNPM=... -DPLATFORM_DOMAIN=...
#         -DLOCK_FILE=... -P build_web_client.cmake
#
# Runs "npm ci" first when node_modules is missing or older than
# package-lock.json, then "npm run build" with VITE_PLATFORM_DOMAIN set, which
# writes DIST_DIR. Every build tree of this checkout shares web/ and dist/, so
# the whole step holds a lock, and the table is made from the copy: it always
# matches the domain of the build tree that made it.

foreach(var WEB_DIR DIST_DIR COPY_DIR NPM PLATFORM_DOMAIN LOCK_FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_web_client.cmake: ${var} is not set")
  endif()
endforeach()

file(LOCK "${LOCK_FILE}" GUARD PROCESS TIMEOUT 1800 RESULT_VARIABLE lock_result)
if(NOT lock_result EQUAL 0)
  message(FATAL_ERROR "cannot lock ${LOCK_FILE}: ${lock_result}")
endif()

set(modules "${WEB_DIR}/node_modules")
set(lock "${WEB_DIR}/package-lock.json")
if(NOT EXISTS "${lock}")
  message(FATAL_ERROR "${lock} is missing; the web client cannot be installed reproducibly")
endif()
if(NOT EXISTS "${modules}" OR "${lock}" IS_NEWER_THAN "${modules}")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund
                  WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${WEB_DIR}")
  endif()
  # The directory's own time tells the next build that it is up to date.
  file(TOUCH_NOCREATE "${modules}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "VITE_PLATFORM_DOMAIN=${PLATFORM_DOMAIN}" "${NPM}" run build
                WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm run build failed in ${WEB_DIR}")
endif()
if(NOT EXISTS "${DIST_DIR}/index.html")
  message(FATAL_ERROR "the web client's build left no ${DIST_DIR}/index.html")
endif()

file(REMOVE_RECURSE "${COPY_DIR}")
file(COPY "${DIST_DIR}/" DESTINATION "${COPY_DIR}")

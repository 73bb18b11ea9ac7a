/*
 * Prepares private data and cache directories and a vetted cookie store, then builds the WebKit
 * web context on them. create_web_context calls prepare_directories, which makes both directories
 * and runs check_cookie_store; any failure there sends the run to an ephemeral context. The cookie
 * file is created or checked before WebKit opens it, so WebKit only gets a path that is a regular
 * file of this user, with no group or other permission bits, that is either empty or passes
 * SQLite's quick check.
 */
#include "platform/linux/web_data.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/common/os_error.hpp"
#include "core/common/result.hpp"
#include "platform/linux/runtime_directory.hpp"

namespace quorin::platform {
namespace {

constexpr mode_t kPrivateFileMode = 0600;

struct WebDataDirectories {
  std::string data;
  std::string cache;
};

// Creates the cookie store empty and private when it is missing (SQLite keeps
// the mode of an existing database for the files it adds beside it), and
// checks an existing one: a store that SQLite cannot read through would lose
// every cookie of the run without a word.
Result<void> check_cookie_store(const std::string& path) {
  // O_EXCL makes this fail with EEXIST instead of opening an existing file, and O_NOFOLLOW refuses
  // a symbolic link as the last path component, so a new store starts empty with at most mode
  // 0600.
  const int created = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (created >= 0) {
    close(created);
    return success();
  }
  if (errno != EEXIST) return Error{os_error_text("cannot create " + path, errno)};
  // lstat rather than stat, so a symbolic link at the path is seen as a link and rejected by the
  // regular-file test below.
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return Error{os_error_text("cannot inspect " + path, errno)};
  if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) return Error{path + " is not a file of this user"};
  // Any group or other bit is stripped: a 0644 store becomes 0600, while a store already at 0600
  // gets no chmod call.
  if ((status.st_mode & 077) != 0 && chmod(path.c_str(), kPrivateFileMode) != 0) {
    return Error{os_error_text("cannot make " + path + " private", errno)};
  }

  sqlite3* database = nullptr;
  // No SQLITE_OPEN_CREATE because the file exists by now; a zero-length file opens as an empty
  // database and passes the check.
  const int opened = sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  std::string verdict;
  if (opened != SQLITE_OK) {
    verdict = sqlite3_errstr(opened);
  } else {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(database, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
      verdict = sqlite3_errmsg(database);
    } else if (sqlite3_step(check) != SQLITE_ROW) {
      verdict = sqlite3_errmsg(database);
    } else {
      const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      // quick_check answers a single row reading ok for a sound database; otherwise the first row
      // describes the first problem found, and that text becomes the verdict.
      if (first == nullptr || std::strcmp(first, "ok") != 0) verdict = first != nullptr ? first : "damaged";
    }
    sqlite3_finalize(check);
  }
  // Closed even when opening failed, since SQLite may still have allocated a handle; closing a
  // null handle does nothing.
  sqlite3_close(database);
  if (!verdict.empty()) return Error{"the cookie store " + path + " is unreadable: " + verdict};
  return success();
}

Result<WebDataDirectories> prepare_directories(const std::string& identifier) {
  auto data = private_directory(g_get_user_data_dir(), identifier);
  if (!data) return data.error();
  auto cache = private_directory(g_get_user_cache_dir(), identifier);
  if (!cache) return cache.error();
  // The cookie store sits in the data directory, so it is checked only after both directories
  // exist.
  if (auto cookies = check_cookie_store(*data + "/" + kCookieStoreFile); !cookies) return cookies.error();
  return WebDataDirectories{*data, *cache};
}

}  // namespace

WebKitWebContext* create_web_context(const std::string& identifier) {
  auto directories = prepare_directories(identifier);
  if (!directories) {
    std::fprintf(stderr, "web data is kept in memory for this run: %s\n", directories.error().text.c_str());
    return webkit_web_context_new_ephemeral();
  }
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", directories->data.c_str(), "base-cache-directory",
                                      directories->cache.c_str(), nullptr);
  // Built the same way as the path checked above, so WebKit opens exactly the file that was
  // vetted.
  const std::string cookies = directories->data + "/" + kCookieStoreFile;
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context keeps its own reference to the manager, so this one is dropped here.
  g_object_unref(manager);
  return context;
}

}  // namespace quorin::platform

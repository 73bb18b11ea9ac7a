#include "platform/linux/built_in_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string_view>
#include <utility>

#include "core/built_in_files/built_in_content_address.hpp"
#include "core/built_in_files/serve_built_in_content.hpp"

namespace quorin::platform {
namespace {

// The scheme serves the files compiled into the program and nothing else: no
// path of a request ever reaches the file system or the network, so a page
// under it can read only what was built in.
struct BuiltInScheme {
  const BuiltInFileTable* table;
  AsyncRuntime* runtime;
  MainThread main_thread;
  std::string window_origin;
};

// One request between its arrival on the main thread and its answer there.
class PendingRequest {
 public:
  explicit PendingRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    had_view_ = view != nullptr;
    g_weak_ref_init(&view_, view);
  }
  ~PendingRequest() {
    g_weak_ref_clear(&view_);
    g_object_unref(request_);
  }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  WebKitURISchemeRequest* request() const { return request_; }

  // False once the page view that asked has been destroyed: there is nobody
  // left to answer, and WebKit has already stopped the request.
  bool requester_alive() {
    if (!had_view_) {
      return true;
    }
    GObject* view = static_cast<GObject*>(g_weak_ref_get(&view_));
    if (view == nullptr) {
      return false;
    }
    g_object_unref(view);
    return true;
  }

  BuiltInResponse response;

 private:
  WebKitURISchemeRequest* request_;
  GWeakRef view_;
  bool had_view_ = false;
};

// The response body as a stream, without copying the decompressed bytes.
GInputStream* body_stream(BuiltInBytes body) {
  auto* owned = new BuiltInBytes(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<BuiltInBytes*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

// Runs on the main thread.
void finish_request(std::unique_ptr<PendingRequest> pending) {
  if (!pending->requester_alive()) return;
  BuiltInResponse& answer = pending->response;
  const auto length = static_cast<gint64>(answer.body.size());
  GInputStream* stream = body_stream(std::move(answer.body));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);

  webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
  const std::string content_type(answer.header(kHeaderContentType));
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers

  webkit_uri_scheme_request_finish_with_response(pending->request(), response);
  g_object_unref(response);
}

void on_built_in_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const BuiltInScheme*>(data);
  auto* pending = new PendingRequest(request);
  // The worker gets copies only: the scheme's own record goes with the web
  // context, which may end while a request is still being answered.
  scheme->runtime->spawn([pending, table = scheme->table, main_thread = scheme->main_thread,
                          origin = scheme->window_origin,
                          address = std::string(webkit_uri_scheme_request_get_uri(request))] {
    pending->response = serve_built_in_content(*table, address, origin);
    // An answer that comes after the event loop has ended is dropped with its
    // request: the page view that asked is being destroyed, and its objects
    // may only be touched on the main thread anyway.
    main_thread.post([pending] { finish_request(std::unique_ptr<PendingRequest>(pending)); });
  });
}

}  // namespace

void register_built_in_scheme(WebKitWebContext* context, const BuiltInFileTable& table, AsyncRuntime& runtime,
                              MainThread main_thread, std::string window_address) {
  const std::string scheme(kBuiltInContentScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_built_in_request,
      new BuiltInScheme{&table, &runtime, std::move(main_thread), window_origin_of(window_address)},
      [](gpointer data) { delete static_cast<BuiltInScheme*>(data); });
}

}  // namespace quorin::platform

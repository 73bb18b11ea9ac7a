#include "core/update/download_client.hpp"

#include <curl/curl.h>

#include <mutex>
#include <optional>

#include "core/update/http_status.hpp"
#include "core/update/update_texts.hpp"

namespace quorin::update {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kAllowedProtocols = "http,https";
constexpr std::string_view kHttpScheme = "http";
constexpr std::string_view kHttpsScheme = "https";
constexpr long kFirstFinalStatus = 200;
// The redirects the download follows, when they carry a Location.
constexpr long kRedirectStatuses[] = {301, 302, 303, 307, 308};
constexpr const char* kLocationField = "Location";
constexpr const char* kTransferEncodingField = "Transfer-Encoding";
constexpr std::string_view kChunked = "chunked";
// The most recent request of a transfer (curl_easy_header's request index).
constexpr int kLastRequest = -1;
// libcurl hands the body over in pieces of at most one TLS record (16 KiB).
// The client gathers them into chunks of up to 256 KiB, or whatever arrived
// within 100 ms, before the sink writes, hashes and announces them: a progress
// event per TLS record would cost the page more than the download itself.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::chrono::milliseconds kChunkInterval{100};

// The page text of a failure, for each phase in which it can happen.
Error send_error(const url::Url& address) {
  return Error{prefixed(kDownloadFailedPrefix, std::string(kErrorSendingRequest)
                                                   .append(kForUrlOpen)
                                                   .append(display_address(address))
                                                   .append(kForUrlClose))};
}

Error redirect_error(const url::Url& address) {
  return Error{prefixed(kDownloadFailedPrefix, std::string(kErrorFollowingRedirect)
                                                   .append(kForUrlOpen)
                                                   .append(display_address(address))
                                                   .append(kForUrlClose))};
}

Error body_error() { return Error{prefixed(kDownloadInterruptedPrefix, kErrorDecodingBody)}; }

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool same_origin(const url::Url& a, const url::Url& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// Resolves a Location against the address that sent it (WHATWG URL parsing).
// Credentials stay with their own host: they follow a redirect only within the
// same origin, as the client would send them there anyway.
std::optional<url::Url> redirect_target(const url::Url& from, const std::string& location) {
  auto target = url::parse(location, &from);
  if (!target || (target->scheme != kHttpsScheme && target->scheme != kHttpScheme)) return std::nullopt;
  if (target->username.empty() && target->password.empty() && same_origin(from, *target)) {
    target->username = from.username;
    target->password = from.password;
  }
  return std::move(target).value();
}

bool is_head_end(std::string_view line) { return line == "\r\n" || line == "\n"; }

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t start = 0; start + word.size() <= text.size(); ++start) {
    std::size_t i = 0;
    while (i < word.size() && lower(text[start + i]) == word[i]) ++i;
    if (i == word.size()) return true;
  }
  return false;
}

// The value of a field of the latest response head, as libcurl parsed it.
std::optional<std::string> field_value(CURL* easy, const char* name) {
  curl_header* header = nullptr;
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, kLastRequest, &header) != CURLHE_OK) return std::nullopt;
  return std::string(header->value);
}

// The body length the latest response head announces: its Content-Length,
// unless the body is sent in chunks (RFC 9112, section 6.3).
std::optional<std::uint64_t> announced_length(CURL* easy) {
  if (auto encoding = field_value(easy, kTransferEncodingField); encoding && contains_ignoring_case(*encoding, kChunked)) {
    return std::nullopt;
  }
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

bool is_redirect_status(long status) {
  for (long redirect : kRedirectStatuses) {
    if (status == redirect) return true;
  }
  return false;
}

// One request and its response, from the first header line to the last byte.
struct Hop {
  enum class Phase { Head, Redirect, Body };

  Hop(CURL* easy, const url::Url& address, int redirects_followed, BodySink& sink)
      : easy(easy), address(address), redirects_followed(redirects_followed), sink(sink) {}

  CURL* const easy;
  const url::Url& address;
  const int redirects_followed;
  BodySink& sink;
  Phase phase = Phase::Head;
  std::optional<url::Url> next;
  std::optional<Error> failure;
  // Body bytes received and not yet handed to the sink.
  std::string pending;
  Clock::time_point last_delivery = Clock::now();

  // Hands the gathered bytes to the sink. Returns false when the sink failed.
  bool deliver() {
    last_delivery = Clock::now();
    if (pending.empty()) return true;
    auto received = sink.receive(pending);
    pending.clear();
    if (!received) failure = received.error();
    return received.ok();
  }

  bool take_body(std::string_view bytes) {
    pending.append(bytes);
    if (pending.size() < kChunkBytes && Clock::now() - last_delivery < kChunkInterval) return true;
    return deliver();
  }

  long status() const {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // A head is complete. Returns false to stop the transfer.
  bool end_head() {
    const long code = status();
    if (code < kFirstFinalStatus) return true;  // 1xx: the real head follows
    if (is_redirect_status(code)) {
      if (auto location = field_value(easy, kLocationField)) return take_redirect(*location);
    }
    // Only now is this the final response: its status and length count.
    if (is_error_status(code)) {
      failure = Error{prefixed(kDownloadFailedPrefix, status_error_text(code, display_address(address)))};
      return false;
    }
    phase = Phase::Body;
    pending.reserve(kChunkBytes);
    last_delivery = Clock::now();
    auto begun = sink.begin(announced_length(easy).value_or(0));
    if (!begun) failure = begun.error();
    return begun.ok();
  }

  bool take_redirect(const std::string& location) {
    if (redirects_followed >= kMaxRedirects) {
      failure = redirect_error(address);
      return false;
    }
    next = redirect_target(address, location);
    if (!next) {
      failure = redirect_error(address);
      return false;
    }
    phase = Phase::Redirect;
    return true;
  }
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const size_t length = size * count;
  // Trailer fields after a chunked body are no second head.
  if (hop.phase != Hop::Phase::Head) return length;
  if (is_head_end(std::string_view(data, length)) && !hop.end_head()) return 0;
  return length;
}

// libcurl asks this about once a second while it waits, and after every chunk;
// a non-zero answer ends the transfer.
int on_transfer_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& cancelled = *static_cast<const std::function<bool()>*>(user);
  return cancelled && cancelled() ? 1 : 0;
}

size_t on_body_data(char* data, size_t size, size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const size_t length = size * count;
  if (hop.phase == Hop::Phase::Head && !hop.end_head()) return 0;
  // A redirect's own body is not the installer.
  if (hop.phase == Hop::Phase::Redirect || length == 0) return length;
  return hop.take_body(std::string_view(data, length)) ? length : 0;
}

}  // namespace

std::string display_address(const url::Url& address) {
  url::Url shown = address;
  shown.username.clear();
  shown.password.clear();
  return shown.href();
}

struct DownloadClient::Impl {
  CURL* easy = nullptr;
  curl_slist* host_addresses = nullptr;
  ClientOptions options;

  ~Impl() {
    curl_slist_free_all(host_addresses);
    curl_easy_cleanup(easy);
  }

  bool configure() {
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    // Redirects are followed here, hop by hop, so each hop gets the proxy of
    // its own scheme and the host of each hop is the parsed one.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(milliseconds(kConnectTimeout).count()));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Always set, even when empty: the proxy settings are the ones read when
    // this client was built, never the environment at some later moment.
    set(CURLOPT_NOPROXY, options.proxies.no_proxy.c_str());
    set(CURLOPT_HEADERFUNCTION, &on_header_line);
    set(CURLOPT_WRITEFUNCTION, &on_body_data);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &on_transfer_progress);
    set(CURLOPT_XFERINFODATA, &options.cancelled);
    if (!options.ca_file.empty()) set(CURLOPT_CAINFO, options.ca_file.c_str());
    for (const auto& mapping : options.host_addresses) {
      const std::string entry = mapping.host + ":" + std::to_string(mapping.port) + ":" + mapping.address;
      host_addresses = curl_slist_append(host_addresses, entry.c_str());
      ok = ok && host_addresses != nullptr;
    }
    if (host_addresses != nullptr) set(CURLOPT_RESOLVE, host_addresses);
    return ok;
  }

  enum class HopEnd { Done, Redirect, Failed };

  HopEnd run_hop(Hop& hop, Clock::time_point deadline) {
    const auto remaining = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
      hop.failure = send_error(hop.address);
      return HopEnd::Failed;
    }
    // The serialised parsed address, exactly: libcurl contacts the host that
    // was checked, and takes a user name and password out for basic auth.
    CURLU* target = curl_url();
    const std::string href = hop.address.href();
    if (target == nullptr || curl_url_set(target, CURLUPART_URL, href.c_str(), 0) != CURLUE_OK) {
      curl_url_cleanup(target);
      hop.failure = send_error(hop.address);
      return HopEnd::Failed;
    }
    curl_easy_setopt(easy, CURLOPT_CURLU, target);
    curl_easy_setopt(easy, CURLOPT_PROXY, options.proxies.proxy_for(hop.address.scheme).c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_setopt(easy, CURLOPT_CURLU, nullptr);
    curl_url_cleanup(target);
    return classify(hop, code);
  }

  static HopEnd classify(Hop& hop, CURLcode code) {
    if (hop.failure) return HopEnd::Failed;
    switch (hop.phase) {
      case Hop::Phase::Redirect:
        // Whatever became of the redirect's own body, its target is known.
        return HopEnd::Redirect;
      case Hop::Phase::Body:
        // What arrived is written also when the body broke off: a partial
        // file holds every byte received.
        if (!hop.deliver()) return HopEnd::Failed;
        if (code == CURLE_OK) return HopEnd::Done;
        hop.failure = body_error();
        return HopEnd::Failed;
      case Hop::Phase::Head:
        break;
    }
    hop.failure = send_error(hop.address);
    return HopEnd::Failed;
  }
};

DownloadClient::DownloadClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DownloadClient::DownloadClient(DownloadClient&&) noexcept = default;
DownloadClient& DownloadClient::operator=(DownloadClient&&) noexcept = default;
DownloadClient::~DownloadClient() = default;

Result<DownloadClient> DownloadClient::build(ClientOptions options) {
  initialise_curl_once();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->easy = curl_easy_init();
  if (impl->easy == nullptr || !impl->configure()) return Error{std::string(kBuilderError)};
  return DownloadClient(std::move(impl));
}

Result<void> DownloadClient::get(const url::Url& address, BodySink& sink) {
  const auto deadline = Clock::now() + kTotalTimeout;
  url::Url current = address;
  for (int redirects = 0;; ++redirects) {
    Hop hop(impl_->easy, current, redirects, sink);
    switch (impl_->run_hop(hop, deadline)) {
      case Impl::HopEnd::Done:
        return success();
      case Impl::HopEnd::Failed:
        return *hop.failure;
      case Impl::HopEnd::Redirect:
        current = std::move(*hop.next);
        break;
    }
  }
}

}  // namespace quorin::update

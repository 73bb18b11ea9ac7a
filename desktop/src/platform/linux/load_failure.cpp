/*
 * Replaces failed top-level web loads in a page view with a built-in failure page, then keeps
 * retrying the failed address. A LoadFailurePage lives as data on the view and hooks its load, TLS
 * and policy signals. It turns network errors, and error statuses from the start origin, into a
 * LoadFailure and renders that under the built-in page address. While that page is committed, it
 * retries the failed address on a timer when the window is on screen, and again when the network
 * comes back.
 */
#include "platform/linux/load_failure.hpp"

#include <gio/gio.h>

#include <optional>

#include "core/built_in_files/built_in_content_address.hpp"
#include "core/load_failure/load_failure_page.hpp"

namespace quorin::platform {
namespace {

constexpr char kStateKey[] = "quorin-load-failure";
constexpr std::string_view kPagePath = "/load-failure";

std::string page_address() { return std::string(kBuiltInContentAddress) + std::string(kPagePath); }

bool is_web_address(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view address(uri);
  // Only web loads get the failure page. Failures under other schemes, such as the built-in one,
  // are left to WebKit.
  return address.starts_with("https://") || address.starts_with("http://");
}

// Errors that are no failure of the page: a load that was cancelled or
// replaced, a response handed to something else than the page view.
bool is_no_failure(const GError* error) {
  if (error->domain == WEBKIT_NETWORK_ERROR) return error->code == WEBKIT_NETWORK_ERROR_CANCELLED;
  return error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
         error->domain == WEBKIT_DOWNLOAD_ERROR;
}

LoadFailureCause cause_of(const GError* error) {
  // For example, a resolver failure gives HostNotFound and a TLS failure gives
  // UntrustedCertificate, while a refused connection falls through to Unreachable.
  if (error->domain == G_RESOLVER_ERROR) return LoadFailureCause::HostNotFound;
  if (error->domain == G_TLS_ERROR) return LoadFailureCause::UntrustedCertificate;
  return LoadFailureCause::Unreachable;
}

class LoadFailurePage {
 public:
  LoadFailurePage(GtkWindow* window, WebKitWebView* view, const std::string& start_address, std::string product)
      : window_(window), view_(view), start_origin_(window_origin_of(start_address)), product_(std::move(product)),
        address_(page_address()) {
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    network_changed_ = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                        G_CALLBACK(on_network_changed), this);
  }

  ~LoadFailurePage() {
    // The network monitor is shared by the whole process and outlives the view, so its handler and
    // the timer must go when this object goes.
    g_signal_handler_disconnect(g_network_monitor_get_default(), network_changed_);
    if (timer_ != 0) g_source_remove(timer_);
  }

 private:
  void show(LoadFailure failure) {
    const std::string html = render_load_failure_page(product_, failure);
    failure_ = std::move(failure);
    // The failure HTML loads under address_, which is how on_load_changed later tells that the
    // failure page is showing.
    webkit_web_view_load_alternate_html(view_, html.c_str(), address_.c_str(), nullptr);
    // A running timer is kept rather than restarted, so repeated failures do not stack up timers.
    if (timer_ == 0) timer_ = g_timeout_add_seconds(kLoadFailureRetrySeconds, on_timer, this);
  }

  void retry() { webkit_web_view_load_uri(view_, failure_->retry_address.c_str()); }

  bool window_on_screen() const {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    // Retries are held back while the window is hidden or minimised.
    return gtk_widget_get_visible(GTK_WIDGET(window_)) && surface != nullptr &&
           (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) == 0;
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
    auto* page = static_cast<LoadFailurePage*>(self);
    // A response refused below for its status ends here as an interrupted load.
    if (page->refused_status_ && error->domain == WEBKIT_POLICY_ERROR &&
        error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
      LoadFailure failure = std::move(*page->refused_status_);
      page->refused_status_.reset();
      page->show(std::move(failure));
      return TRUE;
    }
    // Returning FALSE leaves the error to WebKit's own handling. Returning TRUE means the failure
    // page replaces it, with status 0 for errors that carry no HTTP status.
    if (!is_web_address(uri) || is_no_failure(error)) return FALSE;
    page->show({cause_of(error), 0, uri});
    return TRUE;
  }

  // Never passed: no exception is ever made for a certificate.
  static gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self) {
    if (!is_web_address(uri)) return FALSE;
    static_cast<LoadFailurePage*>(self)->show({LoadFailureCause::UntrustedCertificate, 0, uri});
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
    auto* page = static_cast<LoadFailurePage*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    const auto status = static_cast<int>(webkit_uri_response_get_status_code(response));
    const char* uri = webkit_uri_response_get_uri(response);
    // Only error statuses of main-frame responses from the start origin are refused; error pages
    // from other sites show as they came.
    if (status < kFirstFailureStatus || !is_web_address(uri) || window_origin_of(uri) != page->start_origin_) {
      return FALSE;
    }
    page->refused_status_ = LoadFailure{LoadFailureCause::HttpStatus, status, uri};
    // Ignoring the response interrupts the load. The interruption then reaches on_load_failed as a
    // policy interruption, which picks up this stored failure.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* page = static_cast<LoadFailurePage*>(self);
    // A new load drops any refusal left over from an earlier load, so a later interruption is not
    // mistaken for it.
    if (event == WEBKIT_LOAD_STARTED) page->refused_status_.reset();
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    // shown_ is true only while the committed page is the failure page; committing any other page
    // stops the retries.
    page->shown_ = uri != nullptr && page->address_ == uri;
  }

  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
    auto* page = static_cast<LoadFailurePage*>(self);
    if (available && page->shown_) page->retry();
  }

  static gboolean on_timer(gpointer self) {
    auto* page = static_cast<LoadFailurePage*>(self);
    if (!page->shown_) {
      // Clearing timer_ lets the next show() start a fresh timer.
      page->timer_ = 0;
      return G_SOURCE_REMOVE;
    }
    if (page->window_on_screen()) page->retry();
    return G_SOURCE_CONTINUE;
  }

  GtkWindow* window_;
  WebKitWebView* view_;
  std::string start_origin_;
  std::string product_;
  std::string address_;
  std::optional<LoadFailure> failure_;
  std::optional<LoadFailure> refused_status_;
  bool shown_ = false;
  unsigned timer_ = 0;
  unsigned long network_changed_ = 0;
};

}  // namespace

void attach_load_failure_page(GtkWindow* window, WebKitWebView* web_view, const std::string& start_address,
                              const std::string& product_name) {
  // The page object lives as long as the view holds this key and is deleted along with it.
  g_object_set_data_full(G_OBJECT(web_view), kStateKey,
                         new LoadFailurePage(window, web_view, start_address, product_name),
                         [](gpointer page) { delete static_cast<LoadFailurePage*>(page); });
}

}  // namespace quorin::platform

// The basic URL parser of the WHATWG URL Standard, section 4.4
// (https://url.spec.whatwg.org/#concept-basic-url-parser). Each state is one
// member function; the step comments follow the standard's numbering.
// NOTE: input is UTF-8 and is walked byte by byte. Every byte above 0x7E is
// in every percent-encode set and no state reacts to one, so this gives the
// same result as walking code points.

#include <cstddef>
#include <string>

#include "core/url/host.hpp"
#include "core/url/percent_encoding.hpp"
#include "core/url/url_record.hpp"

namespace quorin::url {
namespace {

constexpr std::uint32_t kMaxPort = 65535;
constexpr std::uint32_t kDecimalRadix = 10;
constexpr char kErrorInvalidUrl[] = "invalid URL";

enum class Step { Continue, Return, Fail };

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool equals_ascii_case_insensitive(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (ascii_lower(s[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ascii_case_insensitive(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ascii_case_insensitive(s, ".%2e") || equals_ascii_case_insensitive(s, "%2e.") ||
         equals_ascii_case_insensitive(s, "%2e%2e");
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void shorten_path(UrlRecord& url) {
  // 2. A lone normalized Windows drive letter of a file URL stays.
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  // 3. Remove path's last item, if any.
  if (!url.path.empty()) url.path.pop_back();
}

std::string_view trim_c0_control_or_space(std::string_view input) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  return input;
}

class Parser {
 public:
  Parser(std::string input, const UrlRecord* base, UrlRecord& url,
         std::optional<ParserState> state_override)
      : input_(std::move(input)), base_(base), url_(url), override_(state_override),
        state_(state_override.value_or(ParserState::SchemeStart)), special_(url.is_special()) {}

  Result<void> run() {
    // 8. Keep running the state machine, one code point at a time.
    for (pointer_ = 0;; ++pointer_) {
      c_ = at(pointer_);
      eof_ = pointer_ >= static_cast<std::ptrdiff_t>(input_.size());
      const Step step = dispatch();
      if (step == Step::Fail) return Error{kErrorInvalidUrl};
      if (step == Step::Return) return success();
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
    }
    return success();
  }

 private:
  char at(std::ptrdiff_t i) const {
    return (i >= 0 && i < static_cast<std::ptrdiff_t>(input_.size())) ? input_[i] : '\0';
  }
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  std::string_view from_pointer() const {
    const auto here = static_cast<std::size_t>(pointer_);
    return here < input_.size() ? std::string_view(input_).substr(here) : std::string_view();
  }
  bool is(char ch) const { return !eof_ && c_ == ch; }
  // Whether url is special, kept with every change of its scheme: the
  // question is asked for almost every code point.
  bool special() const { return special_; }
  void set_scheme(const std::string& scheme) {
    url_.scheme = scheme;
    special_ = is_special_scheme(scheme);
  }
  bool has_override() const { return override_.has_value(); }

  Step dispatch() {
    switch (state_) {
      case ParserState::SchemeStart: return scheme_start_state();
      case ParserState::Scheme: return scheme_state();
      case ParserState::NoScheme: return no_scheme_state();
      case ParserState::SpecialRelativeOrAuthority: return special_relative_or_authority_state();
      case ParserState::PathOrAuthority: return path_or_authority_state();
      case ParserState::Relative: return relative_state();
      case ParserState::RelativeSlash: return relative_slash_state();
      case ParserState::SpecialAuthoritySlashes: return special_authority_slashes_state();
      case ParserState::SpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes_state();
      case ParserState::Authority: return authority_state();
      case ParserState::Host:
      case ParserState::Hostname: return host_state();
      case ParserState::Port: return port_state();
      case ParserState::File: return file_state();
      case ParserState::FileSlash: return file_slash_state();
      case ParserState::FileHost: return file_host_state();
      case ParserState::PathStart: return path_start_state();
      case ParserState::Path: return path_state();
      case ParserState::OpaquePath: return opaque_path_state();
      case ParserState::Query: return query_state();
      case ParserState::Fragment: return fragment_state();
    }
    return Step::Fail;
  }

  // https://url.spec.whatwg.org/#scheme-start-state
  Step scheme_start_state() {
    // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
    if (!eof_ && is_ascii_alpha(c_)) {
      buffer_.push_back(ascii_lower(c_));
      state_ = ParserState::Scheme;
    } else if (!has_override()) {
      // 2. Otherwise, if state override is not given, set state to no scheme state and decrease pointer by 1.
      state_ = ParserState::NoScheme;
      --pointer_;
    } else {
      // 3. Otherwise, return failure.
      return Step::Fail;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#scheme-state
  Step scheme_state() {
    // 1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c, lowercased, to buffer.
    if (!eof_ && (is_ascii_alphanumeric(c_) || c_ == '+' || c_ == '-' || c_ == '.')) {
      buffer_.push_back(ascii_lower(c_));
      return Step::Continue;
    }
    // 2. Otherwise, if c is U+003A (:), then:
    if (is(':')) {
      // 2.1. With a state override, refuse scheme changes the URL cannot take.
      if (has_override()) {
        if (special() != is_special_scheme(buffer_)) return Step::Return;
        if ((url_.includes_credentials() || url_.port) && buffer_ == "file") return Step::Return;
        if (url_.scheme == "file" && url_.host && url_.host->empty()) return Step::Return;
      }
      // 2.2. Set url's scheme to buffer.
      set_scheme(buffer_);
      // 2.3. With a state override, drop a port that is now the default, and return.
      if (has_override()) {
        if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
        return Step::Return;
      }
      // 2.4. Set buffer to the empty string.
      buffer_.clear();
      if (url_.scheme == "file") {
        // 2.5. If url's scheme is "file", set state to file state.
        state_ = ParserState::File;
      } else if (special() && base_ && base_->scheme == url_.scheme) {
        // 2.6. Special with a base of the same scheme.
        state_ = ParserState::SpecialRelativeOrAuthority;
      } else if (special()) {
        // 2.7. Otherwise, if url is special, set state to special authority slashes state.
        state_ = ParserState::SpecialAuthoritySlashes;
      } else if (remaining().starts_with('/')) {
        // 2.8. Remaining starts with "/": path or authority state.
        state_ = ParserState::PathOrAuthority;
        ++pointer_;
      } else {
        // 2.9. Otherwise, set url's path to the empty string and set state to opaque path state.
        url_.opaque_path = "";
        state_ = ParserState::OpaquePath;
      }
      return Step::Continue;
    }
    // 3. Otherwise, if state override is not given, start over in no scheme state.
    if (!has_override()) {
      buffer_.clear();
      state_ = ParserState::NoScheme;
      pointer_ = -1;
      return Step::Continue;
    }
    // 4. Otherwise, return failure.
    return Step::Fail;
  }

  // https://url.spec.whatwg.org/#no-scheme-state
  Step no_scheme_state() {
    // 1. If base is null, or base has an opaque path and c is not U+0023 (#), return failure.
    if (!base_ || (base_->has_opaque_path() && !is('#'))) return Step::Fail;
    if (base_->has_opaque_path() && is('#')) {
      // 2. A fragment-only reference to a URL with an opaque path.
      set_scheme(base_->scheme);
      url_.opaque_path = base_->opaque_path;
      url_.query = base_->query;
      url_.fragment = "";
      state_ = ParserState::Fragment;
    } else if (base_->scheme != "file") {
      // 3. Otherwise, if base's scheme is not "file", set state to relative state and decrease pointer by 1.
      state_ = ParserState::Relative;
      --pointer_;
    } else {
      // 4. Otherwise, set state to file state and decrease pointer by 1.
      state_ = ParserState::File;
      --pointer_;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#special-relative-or-authority-state
  Step special_relative_or_authority_state() {
    if (is('/') && remaining().starts_with('/')) {
      state_ = ParserState::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = ParserState::Relative;
      --pointer_;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#path-or-authority-state
  Step path_or_authority_state() {
    if (is('/')) {
      state_ = ParserState::Authority;
    } else {
      state_ = ParserState::Path;
      --pointer_;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#relative-state
  Step relative_state() {
    // 2. Set url's scheme to base's scheme.
    set_scheme(base_->scheme);
    // 3-4. "/" (or "\" for special URLs) starts a relative slash.
    if (is('/') || (special() && is('\\'))) {
      state_ = ParserState::RelativeSlash;
      return Step::Continue;
    }
    // 5. Otherwise, copy base's authority, path and query.
    copy_authority_from_base();
    url_.path = base_->path;
    url_.query = base_->query;
    if (is('?')) {
      url_.query = "";
      state_ = ParserState::Query;
    } else if (is('#')) {
      url_.fragment = "";
      state_ = ParserState::Fragment;
    } else if (!eof_) {
      url_.query.reset();
      shorten_path(url_);
      state_ = ParserState::Path;
      --pointer_;
    }
    return Step::Continue;
  }

  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // https://url.spec.whatwg.org/#relative-slash-state
  Step relative_slash_state() {
    if (special() && (is('/') || is('\\'))) {
      // 1. If url is special and c is U+002F (/) or U+005C (\).
      state_ = ParserState::SpecialAuthorityIgnoreSlashes;
    } else if (is('/')) {
      // 2. Otherwise, if c is U+002F (/), then set state to authority state.
      state_ = ParserState::Authority;
    } else {
      // 3. Otherwise, take base's authority and continue in the path state.
      copy_authority_from_base();
      state_ = ParserState::Path;
      --pointer_;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#special-authority-slashes-state
  Step special_authority_slashes_state() {
    state_ = ParserState::SpecialAuthorityIgnoreSlashes;
    if (is('/') && remaining().starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
  Step special_authority_ignore_slashes_state() {
    if (!is('/') && !is('\\')) {
      state_ = ParserState::Authority;
      --pointer_;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#authority-state
  Step authority_state() {
    if (is('@')) {
      // 1. An "@" ends the credentials; a second one becomes part of them.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char ch : buffer_) {
        if (ch == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        std::string& target = password_token_seen_ ? url_.password : url_.username;
        append_percent_encoded(target, static_cast<unsigned char>(ch), EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (eof_ || c_ == '/' || c_ == '?' || c_ == '#' || (special() && c_ == '\\')) {
      // 2. The end of the authority: re-read the buffer as the host.
      if (at_sign_seen_ && buffer_.empty()) return Step::Fail;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = ParserState::Host;
    } else {
      // 3. Otherwise, append c to buffer.
      buffer_.push_back(c_);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#host-state
  Step host_state() {
    // 1. With a state override on a file URL, use the file host state.
    if (has_override() && url_.scheme == "file") {
      --pointer_;
      state_ = ParserState::FileHost;
      return Step::Continue;
    }
    const HostKind kind = special() ? HostKind::Special : HostKind::Opaque;
    if (is(':') && !inside_brackets_) {
      // 2. A colon outside brackets ends the host and starts the port.
      if (buffer_.empty()) return Step::Fail;
      if (override_ == ParserState::Hostname) return Step::Fail;
      auto host = parse_host(buffer_, kind);
      if (!host) return Step::Fail;
      url_.host = std::move(*host);
      buffer_.clear();
      state_ = ParserState::Port;
      return Step::Continue;
    }
    if (eof_ || c_ == '/' || c_ == '?' || c_ == '#' || (special() && c_ == '\\')) {
      // 3. The end of the host.
      --pointer_;
      if (special() && buffer_.empty()) return Step::Fail;
      if (has_override() && buffer_.empty() && (url_.includes_credentials() || url_.port)) {
        return Step::Fail;
      }
      auto host = parse_host(buffer_, kind);
      if (!host) return Step::Fail;
      url_.host = std::move(*host);
      buffer_.clear();
      state_ = ParserState::PathStart;
      if (has_override()) return Step::Return;
      return Step::Continue;
    }
    // 4. Otherwise, track brackets and append c to buffer.
    if (c_ == '[') inside_brackets_ = true;
    if (c_ == ']') inside_brackets_ = false;
    buffer_.push_back(c_);
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#port-state
  Step port_state() {
    // 1. If c is an ASCII digit, append c to buffer.
    if (!eof_ && is_ascii_digit(c_)) {
      buffer_.push_back(c_);
      return Step::Continue;
    }
    // 2. The end of the port.
    if (eof_ || c_ == '/' || c_ == '?' || c_ == '#' || (special() && c_ == '\\') || has_override()) {
      if (!buffer_.empty()) {
        std::uint32_t port = 0;
        for (char digit : buffer_) {
          port = port * kDecimalRadix + static_cast<std::uint32_t>(digit - '0');
          if (port > kMaxPort) return Step::Fail;
        }
        const auto value = static_cast<std::uint16_t>(port);
        if (value == default_port(url_.scheme)) {
          url_.port.reset();
        } else {
          url_.port = value;
        }
        buffer_.clear();
        if (has_override()) return Step::Return;
      }
      // A state override with no leading digit fails.
      if (has_override()) return Step::Fail;
      state_ = ParserState::PathStart;
      --pointer_;
      return Step::Continue;
    }
    // 3. Otherwise, return failure.
    return Step::Fail;
  }

  // https://url.spec.whatwg.org/#file-state
  Step file_state() {
    // 1-2. Set url's scheme to "file" and url's host to the empty string.
    set_scheme("file");
    url_.host = "";
    if (is('/') || is('\\')) {
      // 3. If c is U+002F (/) or U+005C (\), then set state to file slash state.
      state_ = ParserState::FileSlash;
    } else if (base_ && base_->scheme == "file") {
      // 4. Otherwise, if base is non-null and base's scheme is "file".
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (is('?')) {
        url_.query = "";
        state_ = ParserState::Query;
      } else if (is('#')) {
        url_.fragment = "";
        state_ = ParserState::Fragment;
      } else if (!eof_) {
        url_.query.reset();
        if (!starts_with_windows_drive_letter(from_pointer())) {
          shorten_path(url_);
        } else {
          url_.path.clear();
        }
        state_ = ParserState::Path;
        --pointer_;
      }
    } else {
      // 5. Otherwise, set state to path state, and decrease pointer by 1.
      state_ = ParserState::Path;
      --pointer_;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#file-slash-state
  Step file_slash_state() {
    if (is('/') || is('\\')) {
      state_ = ParserState::FileHost;
      return Step::Continue;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
          is_normalized_windows_drive_letter(base_->path[0])) {
        url_.path.push_back(base_->path[0]);
      }
    }
    state_ = ParserState::Path;
    --pointer_;
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#file-host-state
  Step file_host_state() {
    if (!(eof_ || c_ == '/' || c_ == '\\' || c_ == '?' || c_ == '#')) {
      // 2. Otherwise, append c to buffer.
      buffer_.push_back(c_);
      return Step::Continue;
    }
    --pointer_;
    if (!has_override() && is_windows_drive_letter(buffer_)) {
      // 1.2. A drive letter is a path, not a host; buffer is kept for the path state.
      state_ = ParserState::Path;
    } else if (buffer_.empty()) {
      // 1.3. The empty host.
      url_.host = "";
      if (has_override()) return Step::Return;
      state_ = ParserState::PathStart;
    } else {
      // 1.4. Parse the host; "localhost" becomes the empty host.
      auto host = parse_host(buffer_, HostKind::Special);
      if (!host) return Step::Fail;
      if (*host == "localhost") host->clear();
      url_.host = std::move(*host);
      if (has_override()) return Step::Return;
      buffer_.clear();
      state_ = ParserState::PathStart;
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#path-start-state
  Step path_start_state() {
    if (special()) {
      // 1. If url is special, set state to path state; re-read c unless it is a slash.
      state_ = ParserState::Path;
      if (!is('/') && !is('\\')) --pointer_;
    } else if (!has_override() && is('?')) {
      url_.query = "";
      state_ = ParserState::Query;
    } else if (!has_override() && is('#')) {
      url_.fragment = "";
      state_ = ParserState::Fragment;
    } else if (!eof_) {
      state_ = ParserState::Path;
      if (!is('/')) --pointer_;
    } else if (has_override() && !url_.host) {
      // 5. A state override on a URL without host keeps a path of one empty segment.
      url_.path.emplace_back();
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#path-state
  Step path_state() {
    const bool slash = is('/') || (special() && is('\\'));
    if (eof_ || slash || (!has_override() && (is('?') || is('#')))) {
      // 1. The end of a segment.
      if (is_double_dot_segment(buffer_)) {
        shorten_path(url_);
        if (!slash) url_.path.emplace_back();
      } else if (is_single_dot_segment(buffer_) && !slash) {
        url_.path.emplace_back();
      } else if (!is_single_dot_segment(buffer_)) {
        if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
          buffer_[1] = ':';
        }
        url_.path.push_back(std::move(buffer_));
      }
      buffer_.clear();
      if (is('?')) {
        url_.query = "";
        state_ = ParserState::Query;
      }
      if (is('#')) {
        url_.fragment = "";
        state_ = ParserState::Fragment;
      }
      return Step::Continue;
    }
    // 2. Otherwise, append c, UTF-8 percent-encoded with the path percent-encode set.
    append_percent_encoded(buffer_, static_cast<unsigned char>(c_), EncodeSet::Path);
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
  Step opaque_path_state() {
    if (is('?')) {
      url_.query = "";
      state_ = ParserState::Query;
    } else if (is('#')) {
      url_.fragment = "";
      state_ = ParserState::Fragment;
    } else if (is(' ')) {
      // 3. A space right before the query or the fragment is encoded, so that
      // the path does not end in a space that a later change would lose.
      const std::string_view rest = remaining();
      const bool before_query_or_fragment = rest.starts_with('?') || rest.starts_with('#');
      *url_.opaque_path += before_query_or_fragment ? "%20" : " ";
    } else if (!eof_) {
      // 4. Otherwise, UTF-8 percent-encode c using the C0 control percent-encode set.
      append_percent_encoded(*url_.opaque_path, static_cast<unsigned char>(c_), EncodeSet::C0Control);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#query-state
  Step query_state() {
    if ((!has_override() && is('#')) || eof_) {
      // 2. Percent-encode the buffer into the query.
      const EncodeSet set = special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
      if (!url_.query) url_.query = "";
      for (char ch : buffer_) append_percent_encoded(*url_.query, static_cast<unsigned char>(ch), set);
      buffer_.clear();
      if (is('#')) {
        url_.fragment = "";
        state_ = ParserState::Fragment;
      }
    } else {
      // 3. Otherwise, if c is not the EOF code point, append c to buffer.
      buffer_.push_back(c_);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#fragment-state
  Step fragment_state() {
    if (!eof_) {
      if (!url_.fragment) url_.fragment = "";
      append_percent_encoded(*url_.fragment, static_cast<unsigned char>(c_), EncodeSet::Fragment);
    }
    return Step::Continue;
  }

  std::string input_;
  const UrlRecord* base_;
  UrlRecord& url_;
  std::optional<ParserState> override_;
  ParserState state_;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  bool special_ = false;
  std::ptrdiff_t pointer_ = 0;
  char c_ = '\0';
  bool eof_ = false;
};

std::string remove_tab_and_newline(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  // Copy the runs between tabs and newlines whole.
  std::size_t from = 0;
  while (from < input.size()) {
    const std::size_t stop = input.find_first_of("\t\n\r", from);
    out.append(input.substr(from, stop == std::string_view::npos ? std::string_view::npos : stop - from));
    if (stop == std::string_view::npos) break;
    from = stop + 1;
  }
  return out;
}

}  // namespace

Result<UrlRecord> basic_url_parse(std::string_view input, const UrlRecord* base) {
  // 1. Remove leading and trailing C0 control or space.
  // 2-3. Remove all ASCII tab or newline from input.
  UrlRecord url;
  Parser parser(remove_tab_and_newline(trim_c0_control_or_space(input)), base, url, std::nullopt);
  auto result = parser.run();
  if (!result) return result.error();
  return url;
}

Result<void> basic_url_parse_with_override(std::string_view input, UrlRecord& url,
                                           ParserState state_override) {
  Parser parser(remove_tab_and_newline(input), nullptr, url, state_override);
  return parser.run();
}

}  // namespace quorin::url

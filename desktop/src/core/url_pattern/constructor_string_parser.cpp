/*
 * Splits a URL pattern constructor string into its protocol, username, password, hostname, port,
 * pathname, search and hash pattern strings, using a state machine that walks the lenient token
 * list. Each state watches for the delimiter that ends its component. change_state then cuts the
 * text from the component's first token up to the current token into result_, gives empty defaults
 * to components that were skipped, and moves on. The lookahead states Init and Authority instead
 * rewind to the component start and replay the same tokens under a new state. Tokens inside
 * "{...}" groups are passed over, so their delimiters never end a component.
 */
#include "core/url_pattern/constructor_string_parser.hpp"

#include <vector>

#include "core/url_pattern/tokenizer.hpp"
#include "core/url_pattern/url_pattern.hpp"

namespace quorin::url_pattern {
namespace {

// https://urlpattern.spec.whatwg.org/#constructor-string-parser-state
enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

// Single use: run() moves result_ out, so each input needs a new instance.
class ConstructorStringParser {
 public:
  // input_ is a view, so the caller's string must outlive the parser; the token offsets index into
  // it.
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  // https://urlpattern.spec.whatwg.org/#parse-a-constructor-string
  Result<UrlPatternInit> run() {
    // 3. While parser's token index is less than parser's token list size:
    while (token_index_ < tokens_.size()) {
      // 3.1. Set parser's token increment to 1.
      token_increment_ = 1;
      // 3.2. The end of the input.
      if (tokens_[token_index_].type == TokenType::End) {
        // Reaching the end still in Init means no protocol ":" was found. The parser replays from
        // the first token and reads the string as a hash, search or pathname, chosen by its first
        // token; e.g. "/a?b" gives pathname "/a" and search "b".
        if (state_ == State::Init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::Hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::Search, 1);
          } else {
            change_state(State::Pathname, 0);
          }
          // change_state and rewind leave token_increment_ at 0, so this adds nothing and the loop
          // resumes at the index they chose.
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::Authority) {
          rewind_and_set_state(State::Hostname);
          token_index_ += token_increment_;
          continue;
        }
        // Stores the last open component, whose text runs up to the End token's offset.
        change_state(State::Done, 0);
        break;
      }
      // 3.3-3.4. Groups "{...}" are skipped as a whole.
      if (tokens_[token_index_].type == TokenType::Open) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        // The Close token itself is not skipped; it falls through to step(), where none of the
        // checks match it.
        if (tokens_[token_index_].type == TokenType::Close) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      // 3.5. Switch on parser's state.
      if (auto r = step(); !r) return r.error();
      // 3.6. Increment parser's token index by parser's token increment.
      token_index_ += token_increment_;
    }
    // 4. A hostname without a port matches the default port only.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  Result<void> step() {
    switch (state_) {
      case State::Init:
        // A ":" seen in Init marks the protocol's end. Replaying from the start in Protocol meets
        // the same ":" again, and this time the protocol text is cut.
        if (is_protocol_suffix()) rewind_and_set_state(State::Protocol);
        break;
      case State::Protocol:
        if (is_protocol_suffix()) return protocol_suffix();
        break;
      case State::Authority:
        // Authority only looks ahead. At "@" the text so far was credentials, so it is replayed as
        // a username; at a path, search or hash start it was a hostname. E.g. "//u:p@h/" replays
        // "u:p" as username "u" and password "p".
        if (is_identity_terminator()) {
          rewind_and_set_state(State::Username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::Hostname);
        }
        break;
      case State::Username:
        if (is_password_prefix()) {
          // A skip of 1 drops the ":" or "@" delimiter from both components.
          change_state(State::Password, 1);
        } else if (is_identity_terminator()) {
          change_state(State::Hostname, 1);
        }
        break;
      case State::Password:
        if (is_identity_terminator()) change_state(State::Hostname, 1);
        break;
      case State::Hostname: hostname_step(); break;
      case State::Port:
        // A skip of 0 keeps the "/" as the first char of the pathname; the same holds for the
        // hostname state.
        if (is_pathname_start()) {
          change_state(State::Pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::Search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::Hash, 1);
        }
        break;
      case State::Pathname:
        if (is_search_prefix()) {
          change_state(State::Search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::Hash, 1);
        }
        break;
      case State::Search:
        if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
    return success();
  }

  // The "protocol" state at ":".
  Result<void> protocol_suffix() {
    // 1. Run compute protocol matches a special scheme flag given parser.
    auto matches = protocol_matches_special_scheme();
    if (!matches) return matches.error();
    // Kept for change_state, which defaults a skipped pathname to "/" only when the scheme is
    // special.
    protocol_matches_special_scheme_ = *matches;
    // 2-5. "//" or a special scheme start an authority; anything else a path.
    State next_state = State::Pathname;
    std::size_t skip = 1;
    if (next_is_authority_slashes()) {
      next_state = State::Authority;
      skip = 3;
    } else if (protocol_matches_special_scheme_) {
      next_state = State::Authority;
    }
    change_state(next_state, skip);
    return success();
  }

  void hostname_step() {
    // Brackets are counted so that a ":" inside an IPv6 literal such as "[::1]" stays in the
    // hostname; only a ":" at depth 0 starts the port.
    if (is_non_special_pattern_char(token_index_, "[")) {
      ++hostname_ipv6_bracket_depth_;
    } else if (is_non_special_pattern_char(token_index_, "]")) {
      --hostname_ipv6_bracket_depth_;
    } else if (is_non_special_pattern_char(token_index_, ":") && hostname_ipv6_bracket_depth_ == 0) {
      change_state(State::Port, 1);
    } else if (is_pathname_start()) {
      change_state(State::Pathname, 0);
    } else if (is_search_prefix()) {
      change_state(State::Search, 1);
    } else if (is_hash_prefix()) {
      change_state(State::Hash, 1);
    }
  }

  // https://urlpattern.spec.whatwg.org/#compute-protocol-matches-a-special-scheme-flag
  Result<bool> protocol_matches_special_scheme() {
    // The protocol text is cut with the current ":" token as its end; an error here ends run()
    // with that error.
    auto component = protocol_pattern_matches_special_scheme(make_component_string());
    if (!component) return component.error();
    return *component;
  }

  static bool in(State state, std::initializer_list<State> states) {
    for (State s : states) {
      if (s == state) return true;
    }
    return false;
  }

  // https://urlpattern.spec.whatwg.org/#change-state
  void change_state(State new_state, std::size_t skip) {
    // 1. Store the component that just ended.
    if (!in(state_, {State::Init, State::Authority, State::Done})) {
      // Init, Authority and Done own no component, and component_of would map them to hash.
      component_of(state_) = make_component_string();
    }
    // 2. Components that the new state skips get their empty defaults.
    if (state_ != State::Init && new_state != State::Done) {
      // Defaults are only set between two component states, so reaching the end leaves components
      // that never appeared unset.
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password}) &&
          in(new_state, {State::Port, State::Pathname, State::Search, State::Hash}) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password,
                      State::Hostname, State::Port}) &&
          in(new_state, {State::Search, State::Hash}) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password,
                      State::Hostname, State::Port, State::Pathname}) &&
          new_state == State::Hash && !result_.search) {
        result_.search = "";
      }
    }
    // 3-6. Move on.
    state_ = new_state;
    // The skip is applied here and the increment is zeroed, so the loop does not step past the
    // delimiter a second time; component_start_ marks where the next component's text begins.
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  std::optional<std::string>& component_of(State state) {
    switch (state) {
      case State::Protocol: return result_.protocol;
      case State::Username: return result_.username;
      case State::Password: return result_.password;
      case State::Hostname: return result_.hostname;
      case State::Port: return result_.port;
      case State::Pathname: return result_.pathname;
      case State::Search: return result_.search;
      // Hash and the non-component states fall through to hash; change_state never passes the
      // latter.
      default: return result_.hash;
    }
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // https://urlpattern.spec.whatwg.org/#get-a-safe-token
  const Token& safe_token(std::size_t index) const {
    // Lookahead past the list, as next_is_authority_slashes does near the end, gets the last token
    // instead of reading out of bounds.
    if (index < tokens_.size()) return tokens_[index];
    return tokens_.back();
  }

  // https://urlpattern.spec.whatwg.org/#is-a-non-special-pattern-char
  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    // Only plain, escaped and invalid chars count, so a Name, Regexp or modifier token with the
    // same value never acts as a delimiter.
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }

  // https://urlpattern.spec.whatwg.org/#is-a-search-prefix
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    // A "?" token that is not a plain char still starts a search at index 0, or after any token
    // but a name, regexp, group close or wildcard. In "/:id?" it stays the modifier of id.
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    // A "?" after a name, regexp, group or wildcard is a modifier instead.
    const TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::Name && previous != TokenType::Regexp &&
           previous != TokenType::Close && previous != TokenType::Asterisk;
  }

  // https://urlpattern.spec.whatwg.org/#make-a-component-string
  std::string make_component_string() const {
    const Token& token = tokens_[token_index_];
    // The start uses safe_token because a skip can leave component_start_ past the last token. The
    // cut uses the tokens' input offsets, so escapes keep their raw text, e.g. "a\:b" keeps the
    // backslash.
    const std::size_t start = safe_token(component_start_).index;
    return std::string(input_.substr(start, token.index - start));
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // Token index where the current component's text begins; rewind returns here.
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  // Reset to 1 on each loop turn; set to 0 by change_state and rewind.
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  // Signed, so an unmatched "]" drives it below zero instead of wrapping.
  std::ptrdiff_t hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::Init;
};

}  // namespace

// Uses the lenient policy, whereas parse_pattern_string tokenizes each component strictly.
Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
  auto tokens = tokenize(input, TokenizePolicy::Lenient);
  if (!tokens) return tokens.error();
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace quorin::url_pattern

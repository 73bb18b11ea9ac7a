#pragma once
// Host parsing and serialisation (WHATWG URL Standard, section 3 "Hosts
// (domains and IP addresses)"). A parsed host is kept in its serialised form:
// a lower-case ASCII domain, a dotted IPv4 address, a bracketed IPv6 address,
// an opaque host or the empty host.

#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace quorin::url {

enum class HostKind { Special, Opaque };

// The host parser (section 3.5): `input` is the host text as it appears in
// the URL; `kind` is Opaque for URLs whose scheme is not special.
Result<std::string> parse_host(std::string_view input, HostKind kind);

// Domain to ASCII (section 3.3) with beStrict false: UTS #46 ToASCII,
// non-transitional, CheckBidi and CheckJoiners on, CheckHyphens,
// VerifyDnsLength and UseSTD3ASCIIRules off. The result is lower-case ASCII;
// an empty result is a failure. Safe to call from any thread.
Result<std::string> domain_to_ascii(std::string_view domain);

// Whether the code point (ASCII byte) is a forbidden host code point.
bool is_forbidden_host_code_point(char c);
// Whether the byte is a forbidden domain code point (section 3.2).
bool is_forbidden_domain_code_point(char c);

}  // namespace quorin::url

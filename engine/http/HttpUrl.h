#pragma once
// URL helpers for HTTP callers: escaping, form bodies, loopback checks.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~
std::string UrlEscape(std::string_view text);

// "k1=v1&k2=v2" with every key and value escaped, in the order given.
std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

// The host part of an absolute URL, lower-cased, IPv6 without brackets;
// empty when the URL does not parse.
std::string UrlHost(std::string_view url);
std::string UrlScheme(std::string_view url);

// True for localhost, 127.0.0.0/8 and ::1 (curl's numeric forms such as
// "127.1" count as the address they name).
bool IsLoopbackHost(std::string_view host);
// True when the URL parses and its host is a loopback host.
bool IsLoopbackUrl(std::string_view url);

}  // namespace engine

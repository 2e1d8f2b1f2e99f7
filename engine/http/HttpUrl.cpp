/*
 * Wraps libcurl's URL parser and escaper and decides whether a URL points at this machine. UrlHost
 * and UrlScheme both go through UrlPart, and IsLoopbackUrl feeds the parsed host to
 * IsLoopbackHost. Failures come back as empty strings, which the loopback check treats as not
 * loopback.
 */
#include "engine/http/HttpUrl.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstring>
#include <memory>

#include "engine/http/HttpSettings.h"

namespace engine {
namespace {

std::string UrlPart(std::string_view url, CURLUPart part) {
    EnsureCurlInitialised();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    if (!u) return {};
    // libcurl needs a terminated string, which a string_view does not promise.
    const std::string s(url);
    if (curl_url_set(u.get(), CURLUPART_URL, s.c_str(), 0) != CURLUE_OK) return {};
    char* out = nullptr;
    if (curl_url_get(u.get(), part, &out, 0) != CURLUE_OK || !out) return {};
    std::string r(out);
    curl_free(out);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

}  // namespace

std::string UrlEscape(std::string_view text) {
    EnsureCurlInitialised();
    // libcurl takes a length of 0 as a request to call strlen, so empty text must not reach it.
    if (text.empty()) return {};
    char* out = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!out) return {};
    std::string r(out);
    curl_free(out);
    return r;
}

std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        // Works even if the first key and value are empty, since that field still leaves "=" in
        // the output.
        if (!out.empty()) out += '&';
        out += UrlEscape(k);
        out += '=';
        out += UrlEscape(v);
    }
    return out;
}

std::string UrlHost(std::string_view url) {
    std::string host = UrlPart(url, CURLUPART_HOST);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

std::string UrlScheme(std::string_view url) { return UrlPart(url, CURLUPART_SCHEME); }

bool IsLoopbackHost(std::string_view hostIn) {
    std::string host(hostIn);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    for (char& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (host == "localhost") return true;
    unsigned char addr[16];
    if (inet_pton(AF_INET, host.c_str(), addr) == 1) return addr[0] == 127;
    if (inet_pton(AF_INET6, host.c_str(), addr) == 1) {
        static const unsigned char loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return std::memcmp(addr, loop6, 16) == 0;
    }
    return false;
}

bool IsLoopbackUrl(std::string_view url) {
    const std::string host = UrlHost(url);
    return !host.empty() && IsLoopbackHost(host);
}

}  // namespace engine

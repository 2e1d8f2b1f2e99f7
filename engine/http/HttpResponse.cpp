/*
 * Reads lengths and byte ranges from reply headers, giving an empty optional for a missing or
 * malformed value and never a partly filled one.
 */
#include "engine/http/HttpResponse.h"

#include <charconv>

namespace engine {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<uint64_t> ParseDecimal(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return {};
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole text and fit 64 bits: "12x" stops at the x and gives nothing,
    // as does a sign or an overflow.
    if (ec != std::errc() || p != s.data() + s.size()) return {};
    return v;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
    value = Trim(value);
    if (value.size() < 6 || !HttpHeaders::NameEquals(value.substr(0, 6), "bytes ")) return {};
    value.remove_prefix(6);
    const size_t slash = value.find('/');
    const size_t dash = value.find('-');
    if (slash == std::string_view::npos || dash == std::string_view::npos || dash > slash) return {};
    auto first = ParseDecimal(value.substr(0, dash));
    auto last = ParseDecimal(value.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) return {};
    ContentRange r{*first, *last, {}};
    std::string_view total = Trim(value.substr(slash + 1));
    if (total != "*") {
        r.total = ParseDecimal(total);
        // Positions count from zero and the last is inclusive, so the total must exceed it: "bytes
        // 100-199/200" passes, "bytes 100-199/199" does not.
        if (!r.total || *r.total <= *last) return {};
    }
    return r;
}

std::optional<uint64_t> HttpResponse::ContentLength() const {
    const std::string* v = headers.Find("Content-Length");
    if (!v) return {};
    return ParseDecimal(*v);
}

std::optional<ContentRange> HttpResponse::Range() const {
    const std::string* v = headers.Find("Content-Range");
    if (!v) return {};
    return ParseContentRange(*v);
}

bool HttpResponse::RangeHonoured(uint64_t start) const {
    // Both are needed: a 200 carries the whole body whatever its headers say, and a 206 starting
    // elsewhere would put bytes at the wrong offset.
    if (status != 206) return false;
    auto r = Range();
    return r && r->first == start;
}

}  // namespace engine

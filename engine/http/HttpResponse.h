#pragma once
// The outcome of one HTTP request: the final reply's status, headers and
// body, or the transport error that stopped it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http/HttpHeaders.h"

namespace engine {

// A "Content-Range: bytes first-last/total" value; total is empty for "*".
struct ContentRange {
    uint64_t first = 0;
    uint64_t last = 0;
    std::optional<uint64_t> total;
    bool operator==(const ContentRange&) const = default;
};
// Parses "bytes a-b/n" and "bytes a-b/*"; anything else (including the
// unsatisfied form "bytes */n") gives none.
std::optional<ContentRange> ParseContentRange(std::string_view value);

struct HttpResponse {
    long status = 0;         // 0 when no HTTP reply arrived
    HttpHeaders headers;     // of the final reply (after redirects)
    std::vector<uint8_t> body;
    std::string error;       // transport error text; empty when the exchange completed
    int curlCode = 0;        // the CURLcode behind `error`, 0 when none
    bool timedOut = false;   // stopped by a time-out or the low-speed limit
    bool cancelled = false;  // stopped by Cancel, a cancel flag, or its awaiting task ending
    bool refused = false;    // a redirect the request's check refused; it was never sent
    uint64_t received = 0;   // body bytes received, into the body or the sink
    std::string effectiveUrl;  // the URL of the final reply

    // A 2xx reply with no transport error.
    bool Ok() const { return error.empty() && status >= 200 && status < 300; }
    // The exchange completed (whatever the status).
    bool Completed() const { return error.empty() && status != 0; }

    std::string Text() const { return std::string(body.begin(), body.end()); }
    std::string Header(std::string_view name) const { return headers.Get(name); }
    std::string ETag() const { return headers.Get("ETag"); }
    std::string LastModified() const { return headers.Get("Last-Modified"); }
    // Content-Length of the reply when present and a plain decimal number.
    std::optional<uint64_t> ContentLength() const;
    std::optional<ContentRange> Range() const;
    // True when this is a 206 whose Content-Range begins at `start`: the
    // body continues from that offset. False for a 200 (whole body).
    bool RangeHonoured(uint64_t start) const;
};

}  // namespace engine

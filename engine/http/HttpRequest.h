#pragma once
// One HTTP request as the client sends it: method, URL, headers, body, and
// for streaming downloads a sink that takes the bytes as they arrive.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/http/HttpHeaders.h"

namespace engine {

struct HttpResponse;

// Takes received body bytes as they arrive; false stops the transfer
// (the reply then carries the error "aborted by the sink").
using HttpSink = std::function<bool(std::span<const uint8_t>)>;
// Told once the final reply's status and headers are in, before its first
// body byte (also for an empty body); false stops the transfer.
using HttpHeadHandler = std::function<bool(const HttpResponse& head)>;
// Bytes of the body received so far, and the expected total (-1: unknown).
using HttpProgressHandler = std::function<void(uint64_t received, int64_t total)>;

// Limits of one request. Unset fields take the process-wide defaults
// (HttpSettings); 0 turns a limit off.
struct HttpLimits {
    std::optional<double> timeoutSeconds;         // whole transfer
    std::optional<double> connectTimeoutSeconds;  // until connected
    // The transfer fails when slower than lowSpeedBytesPerSecond for
    // lowSpeedSeconds (whole seconds) in a row.
    std::optional<uint32_t> lowSpeedBytesPerSecond;
    std::optional<uint32_t> lowSpeedSeconds;
};

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    HttpHeaders headers;
    std::vector<uint8_t> body;  // sent when method is POST

    // Streaming: with a sink, a 2xx body goes to the sink and not into the
    // reply; any other status's body is kept in the reply (its first 64 KiB)
    // so an error page never lands in the caller's file.
    HttpSink sink;
    HttpHeadHandler onHead;
    HttpProgressHandler onProgress;

    // Sends "Range: bytes=N-" (open-ended) when set, 0 included. The server
    // may ignore it: status 206 with Content-Range starting at N means it
    // was honoured (HttpResponse::RangeHonoured), 200 means the whole body.
    std::optional<uint64_t> rangeStart;
    // Sends "If-Range: <value>" (an ETag or a Last-Modified date) with the
    // range: a server whose copy changed answers 200 with the whole body.
    std::string ifRange;

    // Asked before a redirect is followed, with the absolute target URL;
    // false (with the reason) ends the request before the redirected one is
    // sent: the reply is then `refused`, its error the reason.
    std::function<bool(const std::string& url, std::string* why)> redirectCheck;

    HttpLimits limits;
    // A reply body kept in memory beyond this many bytes fails the request
    // (0: no limit). Bytes given to a sink do not count.
    uint64_t maxBodyBytes = 0;

    static HttpRequest Get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }
    static HttpRequest Post(std::string url, std::vector<uint8_t> body, HttpHeaders headers = {}) {
        HttpRequest r;
        r.method = "POST";
        r.url = std::move(url);
        r.body = std::move(body);
        r.headers = std::move(headers);
        return r;
    }
    // Fields url-encoded in the order given, as
    // "application/x-www-form-urlencoded".
    static HttpRequest PostForm(std::string url,
                                const std::vector<std::pair<std::string, std::string>>& fields);
    static HttpRequest Download(std::string url, HttpSink sink, std::optional<uint64_t> rangeStart = {},
                                std::string ifRange = {}) {
        HttpRequest r;
        r.url = std::move(url);
        r.sink = std::move(sink);
        r.rangeStart = rangeStart;
        r.ifRange = std::move(ifRange);
        return r;
    }
};

}  // namespace engine

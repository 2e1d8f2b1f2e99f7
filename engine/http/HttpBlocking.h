#pragma once
// Blocking HTTP for worker threads (and the few main-thread calls that are
// meant to block). Each call runs on the calling thread with its own
// libcurl handles; safe from any thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

namespace engine {

// Runs the request to its end. When `cancel` turns true (from any thread)
// the call returns soon after with a cancelled reply. The request's sink,
// head and progress handlers run on the calling thread.
HttpResponse HttpSendBlocking(HttpRequest request, const std::atomic<bool>* cancel = nullptr);

struct BlockingGetOptions {
    std::optional<uint64_t> rangeStart;  // "Range: bytes=N-"
    std::string ifRange;
    HttpSink sink;  // 2xx body bytes as they arrive; empty: into the reply
    HttpHeadHandler onHead;
    HttpProgressHandler onProgress;
    HttpLimits limits;
    const std::atomic<bool>* cancel = nullptr;
};

HttpResponse HttpGetBlocking(std::string url, BlockingGetOptions options = {});

}  // namespace engine

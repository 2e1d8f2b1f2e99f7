/*
 * Runs one request to its end on the calling thread by looping over a private multi handle: move
 * the transfer on, read its completion, look at the cancel flag, wait. The GET form only fills a
 * request from its options and passes it on. Every way out moves the response out of the local
 * transfer object.
 */
#include "engine/http/HttpBlocking.h"

#include <curl/curl.h>

#include <memory>

#include "engine/http/HttpTransfer.h"

namespace engine {
namespace {
// How often a blocked call looks at its cancel flag while the network is quiet.
constexpr int kCancelPollMillis = 50;
}  // namespace

HttpResponse HttpSendBlocking(HttpRequest request, const std::atomic<bool>* cancel) {
    detail::HttpTransfer t(std::move(request));
    t.cancelFlag = cancel;
    if (!t.Prepare()) return std::move(t.response());
    // Declared after the transfer, so on return the multi handle is cleaned up before the easy
    // handle's owner is destroyed.
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), t.easy()) != CURLM_OK) {
        t.response().error = "cannot start a libcurl transfer";
        return std::move(t.response());
    }
    // A private multi handle rather than curl_easy_perform, so a quiet
    // connection still lets the cancel flag be seen within kCancelPollMillis.
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi.get(), &left)) {
            if (m->msg == CURLMSG_DONE) {
                result = m->data.result;
                done = true;
            }
        }
        // Completion is looked at before the cancel flag, so a reply that finished in this round
        // is kept even if the flag is set too.
        if (done) break;
        if (cancel && cancel->load()) {
            curl_multi_remove_handle(multi.get(), t.easy());
            t.FinishCancelled();
            return std::move(t.response());
        }
        int fds = 0;
        curl_multi_poll(multi.get(), nullptr, 0, kCancelPollMillis, &fds);
    }
    // The result was copied out earlier because libcurl's message does not outlive the removal of
    // its handle.
    curl_multi_remove_handle(multi.get(), t.easy());
    t.Finish(result);
    return std::move(t.response());
}

HttpResponse HttpGetBlocking(std::string url, BlockingGetOptions options) {
    auto r = HttpRequest::Get(std::move(url));
    r.rangeStart = options.rangeStart;
    r.ifRange = std::move(options.ifRange);
    r.sink = std::move(options.sink);
    r.onHead = std::move(options.onHead);
    r.onProgress = std::move(options.onProgress);
    r.limits = options.limits;
    return HttpSendBlocking(std::move(r), options.cancel);
}

}  // namespace engine

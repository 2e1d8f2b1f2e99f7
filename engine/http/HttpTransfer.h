#pragma once
// Internal: one request bound to a libcurl easy handle, shared by the
// asynchronous client and the blocking call. Not part of the public API.
#include <curl/curl.h>

#include <atomic>
#include <string>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

namespace engine::detail {

// Why a request cannot be sent (bad URL, method or header); empty when it can.
std::string RequestProblem(const HttpRequest& request);

// What a streamed download keeps of an error page for the caller.
inline constexpr size_t kErrorBodyKeep = 64 * 1024;

class HttpTransfer {
public:
    explicit HttpTransfer(HttpRequest request);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Builds the easy handle. False (with the reply's error set) when the
    // request cannot be sent: bad method, header or URL.
    bool Prepare();
    CURL* easy() const { return easy_; }

    // Fills in the reply once libcurl is done with the handle.
    void Finish(CURLcode code);
    // Ends the request without libcurl: cancelled, or refused before sending.
    void FinishCancelled();

    const HttpRequest& request() const { return request_; }
    HttpResponse& response() { return response_; }
    uint64_t received() const { return response_.received; }
    int64_t total() const { return total_; }

    // Either flag stops the transfer at its next callback.
    bool cancelRequested = false;                  // set on the thread that runs it
    const std::atomic<bool>* cancelFlag = nullptr;  // set from any thread

private:
    static size_t OnHeader(char* data, size_t size, size_t n, void* self);
    static size_t OnWrite(char* data, size_t size, size_t n, void* self);
    static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow);
    size_t Write(const char* data, size_t len);
    bool CancelWanted() const;
    // At the final reply's first body byte (or its end when empty).
    bool BeginBody();
    void Refuse(std::string why);

    HttpRequest request_;
    HttpResponse response_;
    CURL* easy_ = nullptr;
    struct curl_slist* headerList_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    int64_t total_ = -1;
    bool bodyBegun_ = false;
    bool toSink_ = false;
    std::string abortReason_;
    // The reply whose headers are coming in: its status and Location, for
    // the redirect check at the end of its header block.
    long blockStatus_ = 0;
    std::string blockLocation_;
    bool RedirectAllowed();
};

}  // namespace engine::detail

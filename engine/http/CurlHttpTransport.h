#pragma once
// The network transport: every request on one libcurl multi handle, moved
// on by Poll (no thread per request).
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/http/HttpTransport.h"

namespace engine {

namespace detail {
struct CurlCallState;
}

class CurlHttpTransport : public HttpTransport {
public:
    CurlHttpTransport();
    // Cancels whatever is still in flight.
    ~CurlHttpTransport() override;
    CurlHttpTransport(const CurlHttpTransport&) = delete;
    CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

    std::shared_ptr<detail::HttpCallState> Launch(HttpRequest request) override;
    void Cancel(detail::HttpCallState& s) override;
    void Poll() override;
    void WaitForActivity(int maxMillis) override;
    bool PumpWhileBusy(int maxMillis) override;
    size_t ActiveCount() const override { return active_.size(); }

private:
    void Add(const std::shared_ptr<detail::CurlCallState>& s);
    void Complete(const std::shared_ptr<detail::CurlCallState>& s, int code);

    void* multi_ = nullptr;
    std::unordered_map<void*, std::shared_ptr<detail::CurlCallState>> active_;
    std::vector<std::shared_ptr<detail::CurlCallState>> pendingAdd_;
    std::vector<std::shared_ptr<detail::CurlCallState>> pendingCancel_;
    bool inPerform_ = false;
};

}  // namespace engine

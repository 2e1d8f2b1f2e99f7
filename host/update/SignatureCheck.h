#pragma once
// Checks a fetched file against its signature file on a worker thread, so
// the main thread only waits frames for it (a frame task polls Done()).
// The file's bytes stay with the check and are handed back afterwards.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/update/SignatureFile.h"
#include "host/update/TrustKey.h"

namespace VeltoEngine {

class SignatureCheck {
public:
    // Starts at once.
    SignatureCheck(std::vector<uint8_t> bytes, std::vector<uint8_t> signature, std::string kind, TrustKey key);
    // Waits for the worker (the check is short).
    ~SignatureCheck();
    SignatureCheck(const SignatureCheck&) = delete;
    SignatureCheck& operator=(const SignatureCheck&) = delete;

    bool Done() const { return done_.load(std::memory_order_acquire); }
    // After Done(): the verified signature, or none with the reason.
    const std::optional<SignatureFile>& Result() const { return result_; }
    const std::string& Error() const { return error_; }
    std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

    // Where a file's signature is served: ".sig" after the path, before a
    // query, so the signature gets the same cache breaker as its file.
    static std::string UrlFor(const std::string& url);
    // Whether a failed fetch of a signature means the file is unsigned: the
    // server answered, without one (a 4xx). A transport failure or a server
    // error is a network problem instead, retried as one.
    static bool AnsweredUnsigned(long status, const std::string& transportError) {
        return transportError.empty() && status >= 400 && status < 500;
    }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> signature_;
    std::string kind_;
    TrustKey key_;
    std::optional<SignatureFile> result_;
    std::string error_;
    std::atomic<bool> done_{false};
    std::thread worker_;
};

}  // namespace VeltoEngine

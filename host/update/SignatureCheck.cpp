/*
 * Runs SignatureFile::Verify on a thread over bytes the object owns. The release store to done_
 * publishes result_ and error_, so read them only once Done() is true.
 */
#include "host/update/SignatureCheck.h"

#include "engine/core/BackgroundWork.h"

namespace VeltoEngine {

SignatureCheck::SignatureCheck(std::vector<uint8_t> bytes, std::vector<uint8_t> signature, std::string kind,
                               TrustKey key)
    : bytes_(std::move(bytes)), signature_(std::move(signature)), kind_(std::move(kind)), key_(std::move(key)) {
    engine::BackgroundWork::Add(1);  // until the answer is there to read
    worker_ = std::thread([this] {
        result_ = SignatureFile::Verify(signature_, bytes_, kind_, key_, &error_);
        done_.store(true, std::memory_order_release);
        engine::BackgroundWork::Add(-1);
    });
}

SignatureCheck::~SignatureCheck() {
    // The worker uses the members through this, so it must end before they are destroyed.
    if (worker_.joinable()) worker_.join();
}

std::string SignatureCheck::UrlFor(const std::string& url) {
    // "a/f.bytes?v=3" becomes "a/f.bytes.sig?v=3".
    const size_t cut = url.find_first_of("?#");
    if (cut == std::string::npos) return url + SignatureFile::kSuffix;
    return url.substr(0, cut) + SignatureFile::kSuffix + url.substr(cut);
}

}  // namespace VeltoEngine

#pragma once
// Settings of the content update that the constant table does not hold: how
// many files download and unpack at once, the free-space reserve, per-file
// limits, and whether a resource server may be reached over plain http.
// Set once by the application (or a test); safe to read from any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/http/HttpResponse.h"

namespace VeltoEngine {

struct UpdateSettings {
    // Files downloaded and unpacked at once on worker threads (1..16). They
    // are still installed and recorded one at a time on the main thread.
    int downloadConcurrency = 1;
    // Free bytes the data folder must keep beyond the update's total size.
    uint64_t freeSpaceReserve = uint64_t(16) << 20;
    // A content transfer fails when it moves less than one byte per second
    // for this long (0: no such limit; the HTTP client's time-outs still hold).
    uint32_t stallSeconds = 30;
    // A download held in memory may not grow past this.
    uint64_t maxInMemoryBytes = uint64_t(512) << 20;
    // Resource URLs must be https unless their host is a loopback address;
    // this lets plain http through (logged as a warning at start).
    bool allowPlainHttp = false;
    // The PEM text of the public key server sets must be signed with, in
    // place of the constant table's (velto run --trust-key); empty: that one.
    std::string trustKeyPem;
};

UpdateSettings GetUpdateSettings();
void SetUpdateSettings(const UpdateSettings& settings);

// Every URL the update reads (configuration, server list, manifests,
// content) passes here first: https always, plain http only for a loopback
// host or when allowPlainHttp is set. False with the reason otherwise.
bool CheckResourceUrl(std::string_view url, std::string* error = nullptr);

// A redirect target passes the same rule before the redirect is followed.
// Set as an HTTP request's redirect check.
bool CheckResourceRedirect(const std::string& url, std::string* error);

// Whether a failed fetch was refused in a way no retry can cure: a
// certificate that fails verification, or a redirect the rule refused.
bool IsRefusal(const engine::HttpResponse& reply);

// Logs the warning for allowPlainHttp (the start-up calls it once).
void WarnIfPlainHttpAllowed();

}  // namespace VeltoEngine

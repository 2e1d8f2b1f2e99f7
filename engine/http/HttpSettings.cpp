/*
 * Keeps one settings object for the process behind a mutex and hands out copies, so a caller's
 * snapshot is untouched by later changes.
 */
#include "engine/http/HttpSettings.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace engine {
namespace {
std::mutex g_mutex;
HttpSettings g_settings;
}  // namespace

HttpSettings GetHttpSettings() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_settings;
}

void SetHttpSettings(const HttpSettings& settings) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = settings;
}

void EnsureCurlInitialised() {
    static std::once_flag once;
    // A throw leaves the flag unset, so the next call tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised");
    });
}

}  // namespace engine

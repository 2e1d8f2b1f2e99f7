#include "host/update/UpdateSettings.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/http/HttpUrl.h"

namespace VeltoEngine {
namespace {

std::mutex g_mutex;
UpdateSettings g_settings;

}  // namespace

UpdateSettings GetUpdateSettings() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_settings;
}

void SetUpdateSettings(const UpdateSettings& settings) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = settings;
    g_settings.downloadConcurrency = std::clamp(g_settings.downloadConcurrency, 1, 16);
}

bool CheckResourceUrl(std::string_view url, std::string* error) {
    const std::string scheme = engine::UrlScheme(url);
    const std::string host = engine::UrlHost(url);
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (host.empty()) return fail("not an absolute URL: \"" + std::string(url) + "\"");
    if (scheme == "https") return true;
    if (scheme != "http") return fail("unsupported scheme \"" + scheme + "\" in " + std::string(url));
    // Downloaded content includes the scripts that run: plain http only where
    // no one can sit between us and the server, or where the user said so.
    if (engine::IsLoopbackHost(host) || GetUpdateSettings().allowPlainHttp) return true;
    return fail("plain http is not allowed for " + std::string(url) +
                " (use https, or allow plain http in the settings)");
}

void WarnIfPlainHttpAllowed() {
    if (GetUpdateSettings().allowPlainHttp)
        engine::LogWarning("plain http is allowed for resource servers: downloaded content is not protected in transit");
}

}  // namespace VeltoEngine

#include "host/update/UpdateSettings.h"

#include <algorithm>
#include <mutex>

#include "engine/http/HttpUrl.h"
#include "host/base/DebugInfo.h"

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

bool CheckResourceRedirect(const std::string& url, std::string* error) {
    std::string why;
    if (CheckResourceUrl(url, &why)) return true;
    if (error) *error = "redirect refused: " + why;
    return false;
}

bool IsRefusal(const engine::HttpResponse& reply) {
    if (reply.refused) return true;
    switch (reply.curlCode) {
        case 58:  // the client certificate
        case 60:  // the server's certificate or name failed verification
        case 77:  // the CA file cannot be read
        case 83:  // the issuer check
        case 90:  // the pinned key
        case 91:  // the certificate's status
            return true;
        default: return false;
    }
}

void WarnIfPlainHttpAllowed() {
    if (GetUpdateSettings().allowPlainHttp)
        DebugInfo::Log("plain http is allowed for resource servers: downloaded content is not protected in transit", LogLevel::Warining);
}

}  // namespace VeltoEngine

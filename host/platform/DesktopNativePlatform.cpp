/*
 * Answers platform calls on a desktop: a call is recorded and logged, then matched by its method
 * name alone. GetPlatform answers directly; login, payment, video and unpacking post a message to
 * a named scene object, which gets it on the next frame, so these need a current engine. Names in
 * failing_, filled from the environment or SetFailing, turn login, payment and video answers into
 * failures. NativePlatform hands out the installed backend and creates this one when there is
 * none.
 */
#include "host/platform/DesktopNativePlatform.h"

#include <cstdlib>

#include "engine/core/Engine.h"
#include "host/base/DebugInfo.h"
#include "host/platform/NativeMessages.h"

namespace VeltoEngine {
namespace {

std::shared_ptr<INativePlatform>& Installed() {
    static std::shared_ptr<INativePlatform> platform;
    return platform;
}

std::string Arg(const std::vector<std::string>& args, size_t i) { return i < args.size() ? args[i] : std::string(); }

}  // namespace

// Fetch the reference per call rather than keep it: SetNativePlatform may replace the backend
// behind it.
INativePlatform& NativePlatform() {
    auto& p = Installed();
    if (!p) p = std::make_shared<DesktopNativePlatform>();
    return *p;
}

// After a null, the next NativePlatform call builds a fresh desktop backend, without the earlier
// one's recorded calls or SetFailing changes.
void SetNativePlatform(std::shared_ptr<INativePlatform> platform) { Installed() = std::move(platform); }

std::string NativeArgText(const NativeArg& arg) {
    if (auto* s = std::get_if<std::string>(&arg)) return *s;
    return std::to_string(std::get<int32_t>(arg));
}

DesktopNativePlatform::DesktopNativePlatform() {
    if (const char* env = std::getenv("VELTO_NATIVE_FAIL")) {
        std::string list = env;
        size_t start = 0;
        // "pay,startLogin" gives "pay" (comma at 3), then start = 4 and the rest. A trailing comma
        // leaves start equal to the size, where substr yields an empty name that is skipped.
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!name.empty()) failing_.insert(name);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
}

void DesktopNativePlatform::SetFailing(const std::string& method, bool fail) {
    if (fail) failing_.insert(method);
    else failing_.erase(method);
}

// Sees only the calls still kept: CallStatic drops the oldest 2048 once 4096 are stored.
std::vector<DesktopNativePlatform::Call> DesktopNativePlatform::CallsOf(const std::string& method) const {
    std::vector<Call> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

std::string DesktopNativePlatform::CallStatic(const std::string& className, const std::string& method,
                                              const std::vector<NativeArg>& nargs) {
    std::vector<std::string> args;
    for (const auto& a : nargs) args.push_back(NativeArgText(a));
    // Bounded: the channel is asked for on every path build.
    if (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin(), calls_.begin() + kMaxCalls / 2);
    calls_.push_back({className, method, args});

    std::string shown;
    for (size_t i = 0; i < args.size(); ++i) shown += (i ? ", " : "") + args[i];
    DebugInfo::Log("[native] " + className + "." + method + "(" + shown + ")", LogLevel::Normal);

    std::string answer;
    if (method == "GetPlatform") {
        answer = channel_;
    } else if (method == "unzipObb") {
        // Nothing is packed apart from the package here, so the unpacking is
        // done at once; the named object hears of it on the next frame.
        if (args.size() >= 2) NativeMessages::Post(args[0], args[1], "");
    } else if (method == "Quit" || method == "exitGame") {
        if (refuseQuit_) {
            DebugInfo::Log("soak run: the game's request to quit is refused", LogLevel::Normal);
        } else if (engine::Engine::HasCurrent()) {
            // The run ends the usual way after this frame: the managers'
            // teardown, then the Lua host closed.
            DebugInfo::Log("the game asked to quit (" + method + "): the run ends", LogLevel::Normal);
            engine::Engine::Current().Quit();
        }
    } else if (method == "startLogin") {
        // An empty user id is how a failed login reads; it is still posted, so the waiting side
        // hears of the failure.
        NativeMessages::Post(Arg(args, 0), Arg(args, 1), Failing(method) ? "" : userId_);
    } else if (method == "pay") {
        NativeMessages::Post(Arg(args, 0), Arg(args, 1), Failing(method) ? "fail" : "ok");
    } else if (method == "playGoogleVideoAd") {
        // One string: the object name and the method joined by a point.
        const std::string target = Arg(args, 0);
        // The last point splits the string, so an object name may itself hold points:
        // "SdkManager.playVideoCallback" gives "SdkManager" and "playVideoCallback".
        const auto dot = target.rfind('.');
        if (dot != std::string::npos)
            NativeMessages::Post(target.substr(0, dot), target.substr(dot + 1), Failing(method) ? "fail" : "ok");
    }
    if (!answer.empty()) DebugInfo::Log("[native] " + method + " -> " + answer, LogLevel::Normal);
    return answer;
}

}  // namespace VeltoEngine

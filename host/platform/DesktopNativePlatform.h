#pragma once
// The platform side on a desktop: answers as the device's classes do, so the
// host runs on Linux. Every call is logged and kept for inspection.
#include <set>
#include <string>
#include <vector>

#include "host/platform/NativePlatform.h"

namespace VeltoEngine {

// Answers: login -> the user id, payment and rewarded video -> "ok". A
// method told to fail answers "" (login) or "fail". The environment
// variable VELTO_NATIVE_FAIL (comma-separated method names, e.g.
// "pay,startLogin") sets the failing methods at start, so a run can walk
// the failure paths.
class DesktopNativePlatform : public INativePlatform {
public:
    DesktopNativePlatform();

    struct Call {
        std::string className;
        std::string method;
        std::vector<std::string> args;
    };

    std::string CallStatic(const std::string& className, const std::string& method,
                           const std::vector<NativeArg>& args) override;

    // The channel name GetPlatform answers ("EDITOR" unless set).
    void SetChannel(std::string channel) { channel_ = std::move(channel); }
    const std::string& channel() const { return channel_; }
    // The user id the login answer carries.
    void SetUserId(std::string id) { userId_ = std::move(id); }
    void SetFailing(const std::string& method, bool fail);
    bool Failing(const std::string& method) const { return failing_.count(method) != 0; }

    // A soak run refuses the game's requests to quit (Quit, exitGame): they
    // are logged and the run goes on.
    static void SetRefuseQuit(bool refuse) { refuseQuit_ = refuse; }

    const std::vector<Call>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Calls of one method, in order.
    std::vector<Call> CallsOf(const std::string& method) const;

private:
    static constexpr size_t kMaxCalls = 4096;
    inline static bool refuseQuit_ = false;
    std::string channel_ = "EDITOR";
    std::string userId_ = "10001";
    std::vector<Call> calls_;
    std::set<std::string> failing_;
};

}  // namespace VeltoEngine

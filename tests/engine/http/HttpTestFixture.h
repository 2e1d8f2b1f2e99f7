#pragma once
// A real local server, an engine on a manual clock and its HTTP client.
// Frames are stepped with the manual clock while the network runs for real,
// so waits are bounded by real time, never by a fixed sleep.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "engine/core/EngineFixture.h"
#include "engine/http/Http.h"
#include "support/TestHttpServer.h"

namespace velto_test {

class HttpTest : public ::testing::Test {
protected:
    TestHttpServer server;  // first, so it outlives the client's connections
    EngineFixture fx;
    engine::HttpClient& http = engine::Http();

    // Steps frames until `done` holds or `seconds` of real time pass.
    bool StepUntil(const std::function<bool()>& done, double seconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            http.WaitForActivity(5);
            fx.Step(1.0 / 60.0);
        }
        return true;
    }
    engine::HttpResponse Finish(engine::HttpCall& call, double seconds = 5.0) {
        EXPECT_TRUE(StepUntil([&] { return call.Done(); }, seconds)) << "request did not finish in time";
        return call.Take();
    }
};

// "0123456789012..." of length n: every offset is recognisable.
inline std::string Digits(size_t n) {
    std::string s(n, '0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('0' + i % 10);
    return s;
}

// Restores the process-wide HTTP defaults at the end of a scope.
struct SettingsGuard {
    engine::HttpSettings saved = engine::GetHttpSettings();
    ~SettingsGuard() { engine::SetHttpSettings(saved); }
};

inline std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace velto_test

#pragma once
// Process-wide defaults of the HTTP client. Readable and settable from any
// thread; a request takes the values in force when it starts.
#include <cstdint>
#include <string>

namespace engine {

struct HttpSettings {
    // Generous, so a large download on a slow network still completes, yet
    // a hung server never leaves a caller waiting forever: a transfer that
    // moves no byte for a minute ends, and none runs past an hour.
    // 0 turns a limit off.
    double timeoutSeconds = 3600.0;
    double connectTimeoutSeconds = 30.0;
    uint32_t lowSpeedBytesPerSecond = 1;
    uint32_t lowSpeedSeconds = 60;
    // A CA bundle (PEM) to verify servers with, for self-hosted servers with
    // their own certificate authority; empty: the system's bundle.
    // Certificate and host name verification is always on.
    std::string caFile;
    std::string userAgent = "velto/1";
};

HttpSettings GetHttpSettings();
void SetHttpSettings(const HttpSettings& settings);

// Initialises libcurl once for the process; safe from any thread. Every
// entry point of this library calls it, so callers need not.
void EnsureCurlInitialised();

}  // namespace engine

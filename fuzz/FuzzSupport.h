#pragma once
// Shared pieces of the fuzz targets. Each target is one translation unit
// defining LLVMFuzzerTestOneInput; it links with libFuzzer in the fuzz build
// and with ReplayMain.cpp in the normal build, where the test suite replays
// the seeds and the saved inputs under fuzz/corpus/.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/core/Log.h"

namespace velto_fuzz {

// Parsers log every rejected input; at fuzzing speed that is noise. Set
// VELTO_FUZZ_LOG=1 to see the lines when reproducing a finding.
inline void QuietLogs() {
    if (const char* v = std::getenv("VELTO_FUZZ_LOG"); v && *v && *v != '0') return;
    engine::SetLogSink([](engine::LogLevel, std::string_view) {});
}

// A broken property of the parser: report it the way a sanitizer would, so
// libFuzzer saves the input as a crash.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
    std::abort();
}

// Takes leading bytes off the input for choices, leaving the rest as data.
class Input {
public:
    Input(const uint8_t* data, size_t size) : rest_(data, size) {}
    uint8_t Byte() {
        if (rest_.empty()) return 0;
        uint8_t b = rest_.front();
        rest_ = rest_.subspan(1);
        return b;
    }
    std::span<const uint8_t> Rest() const { return rest_; }
    std::string_view RestText() const {
        return std::string_view(reinterpret_cast<const char*>(rest_.data()), rest_.size());
    }

private:
    std::span<const uint8_t> rest_;
};

inline std::string_view Text(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace velto_fuzz

#define FUZZ_CHECK(cond) \
    do { if (!(cond)) ::velto_fuzz::Fail(#cond, __FILE__, __LINE__); } while (0)

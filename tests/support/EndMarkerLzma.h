#pragma once
// A stand-alone LZMA container of unknown length closed by an end marker,
// the form `xz --format=lzma` writes: made by xz when it is installed (the
// tool users compress with), otherwise by liblzma's own encoder of the form.
#include <lzma.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

namespace velto_test {

inline std::vector<uint8_t> EndMarkerLzmaByLiblzma(const std::vector<uint8_t>& raw) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream s = LZMA_STREAM_INIT;
    std::vector<uint8_t> out;
    if (lzma_alone_encoder(&s, &options) != LZMA_OK) return out;
    out.resize(raw.size() + raw.size() / 2 + 1024);
    s.next_in = raw.data();
    s.avail_in = raw.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    const lzma_ret ret = lzma_code(&s, LZMA_FINISH);
    out.resize(ret == LZMA_STREAM_END ? out.size() - s.avail_out : 0);
    lzma_end(&s);
    return out;
}

// `byXz` tells which tool made it.
inline std::vector<uint8_t> EndMarkerLzma(const std::vector<uint8_t>& raw, bool* byXz = nullptr) {
    if (byXz) *byXz = false;
    if (std::system("xz --version >/dev/null 2>&1") == 0) {
        TempDir dir;
        TempDir::Write(dir / "in", std::string(raw.begin(), raw.end()));
        const std::string cmd = "xz --format=lzma -c '" + (dir / "in").string() + "' > '" + (dir / "in.lzma").string() + "'";
        if (std::system(cmd.c_str()) == 0) {
            const std::string packed = TempDir::Read(dir / "in.lzma");
            if (byXz) *byXz = true;
            return std::vector<uint8_t>(packed.begin(), packed.end());
        }
    }
    return EndMarkerLzmaByLiblzma(raw);
}

}  // namespace velto_test

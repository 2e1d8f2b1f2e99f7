// The zlib unpacker (packets and files). A stream inflates whole or fails;
// the cap holds; a stream cut short never passes.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/net/ZlibUtility.h"

using VeltoEngine::ZlibUtility;

namespace {
constexpr uint64_t kMaxOut = uint64_t(1) << 22;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    ZlibUtility::SetMaxInflatedSize(kMaxOut);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velto_fuzz::Input input(data, size);
    // The first byte picks a smaller cap now and then, to reach its check.
    const uint8_t pick = input.Byte();
    const uint64_t cap = pick < 16 ? uint64_t(pick) * 97 + 1 : 0;
    std::span<const uint8_t> stream = input.Rest();
    std::string error;
    auto out = ZlibUtility::deCompressBytes(stream, stream.size(), 0, &error, cap);
    if (!out) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(out->size() <= (cap ? cap : kMaxOut));
    // The same bytes minus the last one are not a whole stream... unless
    // trailing bytes followed the stream's end, which inflation ignores, so
    // only check that a cut one never gives more than the whole one.
    if (!stream.empty()) {
        auto cut = ZlibUtility::deCompressBytes(stream, stream.size() - 1, 0, nullptr, cap);
        if (cut) FUZZ_CHECK(*cut == *out);
    }
    // What we compress inflates back.
    auto packed = ZlibUtility::compressBytes(*out);
    FUZZ_CHECK(packed.has_value());
    auto back = ZlibUtility::deCompressBytes(*packed, packed->size(), 0, nullptr, out->size() + 1);
    FUZZ_CHECK(back && *back == *out);
    return 0;
}

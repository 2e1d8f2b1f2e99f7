// The LZMA-alone unpacker: the server's manifest and every downloaded
// content file come in it. A decode either fails or gives exactly the length
// the header declares, and never more than the caps allow.
#include <algorithm>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/net/LZMAUtility.h"

using VeltoEngine::LZMAUtility;

namespace {
// Small caps keep each run fast; the checks against them are the same code.
constexpr uint64_t kMaxOut = uint64_t(1) << 22;
constexpr uint32_t kMaxDict = uint32_t(1) << 23;  // what our own packer writes
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    LZMAUtility::SetLimits({kMaxOut, kMaxDict});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> in(data, size);
    std::string error;
    auto out = LZMAUtility::DecompressToStream(in, in.size(), 0, &error);
    if (!out) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(size >= LZMAUtility::HeaderSize);
    uint64_t declared = 0;
    for (int i = 0; i < 8; ++i) declared |= uint64_t(data[5 + i]) << (8 * i);
    FUZZ_CHECK(out->size() == declared);
    FUZZ_CHECK(out->size() <= kMaxOut);

    // An offset into a larger buffer reads the same container.
    // Made at its full size first: g++ 12 misreads an insert after three
    // bytes as a write out of bounds (-Warray-bounds).
    std::vector<uint8_t> shifted(size + 3, 0xA5);
    std::copy(data, data + size, shifted.begin() + 3);
    auto again = LZMAUtility::DecompressToStream(shifted, shifted.size(), 3);
    FUZZ_CHECK(again && *again == *out);
    return 0;
}

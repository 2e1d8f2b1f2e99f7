/*
 * Compresses and inflates whole zlib streams in memory. Compression is a single call into a buffer
 * of worst-case size, while inflation cannot know its result size and grows a vector chunk by
 * chunk until the stream ends, fails or passes the cap. The cap is a process-wide value that a
 * caller may replace for one call.
 */
#include "host/net/ZlibUtility.h"

#include <atomic>
#include <climits>

#include <zlib.h>

#include "host/base/DebugInfo.h"

namespace VeltoEngine {

namespace {
// The starting cap is 2^30 bytes, 1 GiB.
std::atomic<uint64_t> g_maxInflated{uint64_t(1) << 30};
constexpr size_t kChunk = size_t(1) << 16;

// Returning nullopt_t lets callers of either optional-returning function log, fill the message and
// return in one statement.
std::nullopt_t Fail(std::string* error, const std::string& why) {
    DebugInfo::Log(why, LogLevel::Error);
    if (error) *error = why;
    return std::nullopt;
}
}  // namespace

uint64_t ZlibUtility::MaxInflatedSize() { return g_maxInflated.load(); }
// Zero is stored as a real cap of no bytes, not as "unlimited"; a stream that inflates to anything
// would then fail by default.
void ZlibUtility::SetMaxInflatedSize(uint64_t bytes) { g_maxInflated.store(bytes); }

std::optional<std::vector<uint8_t>> ZlibUtility::compressBytes(std::span<const uint8_t> sourceByte,
                                                               std::string* error) {
    // Keeps the casts to uLong below lossless even where that type has 32 bits, as on 64-bit
    // Windows.
    if (sourceByte.size() > UINT_MAX) return Fail(error, "zlib input too large");
    uLongf bound = compressBound(static_cast<uLong>(sourceByte.size()));
    std::vector<uint8_t> out(bound);
    // bound goes in as the buffer's capacity and comes back as the compressed length, which the
    // resize below relies on.
    int rc = compress2(out.data(), &bound, sourceByte.data(), static_cast<uLong>(sourceByte.size()),
                       Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) return Fail(error, std::string("zlib compression failed: ") + zError(rc));
    out.resize(bound);
    return out;
}

std::optional<std::vector<uint8_t>> ZlibUtility::deCompressBytes(std::span<const uint8_t> sourceByte,
                                                                 size_t totalDataSize, size_t offset,
                                                                 std::string* error, uint64_t maxOutput) {
    // totalDataSize is an end position, not a length: offset 4 with totalDataSize 20 reads the 16
    // bytes 4 to 19. The check also keeps the subtraction below from wrapping. Equal values pass
    // as an empty range, which then fails as truncated.
    if (totalDataSize > sourceByte.size() || offset > totalDataSize)
        return Fail(error, "zlib stream range " + std::to_string(offset) + ".." + std::to_string(totalDataSize) +
                               " lies outside " + std::to_string(sourceByte.size()) + " bytes");
    if (maxOutput == 0) maxOutput = MaxInflatedSize();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Fail(error, "cannot start zlib inflation");
    std::span<const uint8_t> in = sourceByte.subspan(offset, totalDataSize - offset);
    std::vector<uint8_t> out;
    uint8_t chunk[kChunk];
    int rc = Z_OK;
    size_t fed = 0;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && fed < in.size()) {
            // zlib's avail_in is an unsigned int, so larger input is fed in pieces; fed counts
            // bytes handed over, not yet consumed.
            size_t take = std::min<size_t>(in.size() - fed, UINT_MAX);
            z.next_in = const_cast<Bytef*>(in.data() + fed);
            z.avail_in = static_cast<uInt>(take);
            fed += take;
        }
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        size_t n = sizeof chunk - z.avail_out;
        // Tested before the insert, so out never grows past maxOutput. A return added inside this
        // loop must call inflateEnd first, as those here do.
        if (out.size() + n > maxOutput) {
            inflateEnd(&z);
            return Fail(error, "zlib stream inflates past the cap of " + std::to_string(maxOutput) + " bytes");
        }
        out.insert(out.end(), chunk, chunk + n);
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed == in.size()) {
            inflateEnd(&z);
            return Fail(error, "zlib stream is truncated");
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            std::string why = std::string("zlib inflation failed: ") + (z.msg ? z.msg : zError(rc));
            inflateEnd(&z);
            return Fail(error, why);
        }
    }
    // Bytes left in the range after the stream's end are ignored.
    inflateEnd(&z);
    return out;
}

}  // namespace VeltoEngine

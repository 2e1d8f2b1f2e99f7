#pragma once
// zlib streams (RFC 1950) held in memory, at zlib's default level. Inflation
// must reach the stream's end (a cut stream fails) and is capped, so a small
// hostile input cannot inflate without bound.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace VeltoEngine {

class ZlibUtility {
public:
    // Process-wide cap on what one stream may inflate to; also used by
    // ZipUtils. Safe to read from worker threads while set.
    static uint64_t MaxInflatedSize();
    static void SetMaxInflatedSize(uint64_t bytes);

    static std::optional<std::vector<uint8_t>> compressBytes(std::span<const uint8_t> sourceByte,
                                                             std::string* error = nullptr);
    // Inflates the stream that occupies sourceByte[offset, totalDataSize).
    // maxOutput 0 means MaxInflatedSize().
    static std::optional<std::vector<uint8_t>> deCompressBytes(std::span<const uint8_t> sourceByte,
                                                               size_t totalDataSize, size_t offset,
                                                               std::string* error = nullptr, uint64_t maxOutput = 0);
};

}  // namespace VeltoEngine

#pragma once
// LZMA in the classic stand-alone container (see LzmaAloneDecoder, the one
// reader of it): 5 coder property bytes, the uncompressed length as a 64-bit
// little-endian integer, then the coded data. The server's version manifest
// and every downloaded content file come in it. Containers are written with
// their length and without an end marker; they are read in that form, with
// a marker after the length, or with an unknown length (all ones) closed by
// the marker, as `xz --format=lzma` writes them.
//
// The container states its own output size, so a hostile one could ask for
// any amount of memory or disk: every decode checks the header against
// LZMALimits first and stops at the stated length or the cap. File forms
// stream in chunks and replace the output through a temporary file, so a
// failure leaves the old output untouched and the input may be the output.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace VeltoEngine {

struct LZMALimits {
    uint64_t maxUncompressedSize = uint64_t(1) << 30;  // per container
    uint32_t maxDictionarySize = uint32_t(1) << 26;    // bounds the decoder's memory
};

// Receives each decoded chunk as it is written (for a digest on the fly);
// returning false stops the decode as a failure.
using ByteSink = std::function<bool(std::span<const uint8_t>)>;

class LZMAUtility {
public:
    static constexpr size_t HeaderSize = 13;

    // Process-wide caps; safe to read from worker threads while set.
    static LZMALimits Limits();
    static void SetLimits(const LZMALimits& limits);

    static std::optional<std::vector<uint8_t>> CompressToStream(std::span<const uint8_t> data,
                                                                std::string* error = nullptr);
    // Decodes the container that occupies dataIn[offset, totalDataSize).
    static std::optional<std::vector<uint8_t>> DecompressToStream(std::span<const uint8_t> dataIn, size_t totalDataSize,
                                                                  size_t offset, std::string* error = nullptr);
    // Writes the container of inFile to outFile (which may be inFile) and
    // returns its length in bytes.
    static std::optional<uint64_t> CompressToFile(const std::filesystem::path& inFile,
                                                  const std::filesystem::path& outFile,
                                                  std::string* error = nullptr);
    // Decodes a whole container held in memory into outFile.
    static bool DecompressToFile(std::span<const uint8_t> dataIn, const std::filesystem::path& outFile,
                                 std::string* error = nullptr, const ByteSink& tap = {});
    // Decodes a container file into outFile (which may be inFile).
    static bool DecompressFileToFile(const std::filesystem::path& inFile, const std::filesystem::path& outFile,
                                     std::string* error = nullptr, const ByteSink& tap = {});
};

}  // namespace VeltoEngine

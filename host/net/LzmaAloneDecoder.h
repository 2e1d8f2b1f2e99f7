#pragma once
// The one reader of the stand-alone LZMA container: 5 coder property bytes
// (lc/lp/pb, then the dictionary size, little-endian), the uncompressed
// length as a 64-bit little-endian integer, then the coded data.
//
// Input is fed in pieces as it arrives and finished once; decoded bytes go to
// the sink as they come. One rule set for every use:
//   - the header: a properties byte below 9*5*5 with lc + lp <= 4, a
//     dictionary no larger than LZMALimits::maxDictionarySize (which also
//     bounds the decoder's memory);
//   - the length: a stated one no larger than the output cap; all ones
//     (0xFF x 8) means "unknown", and the data must then close with an end
//     marker (what `xz --format=lzma` writes); any other negative length is
//     refused;
//   - the output: never past the stated length or the cap, and exactly the
//     stated length at the end;
//   - with an expected size (an update's manifest entry), a stated length
//     must be that size and the output must come to exactly it;
//   - nothing may follow the end of the data.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace VeltoEngine {

class LzmaAloneDecoder {
public:
    static constexpr size_t HeaderSize = 13;
    static constexpr uint64_t UnknownLength = ~uint64_t(0);

    // Takes each decoded piece; false (with the reason) stops the decode.
    using Sink = std::function<bool(std::span<const uint8_t> bytes, std::string& error)>;

    struct Options {
        // The output cap; 0 takes LZMAUtility::Limits().maxUncompressedSize.
        uint64_t maxOutput = 0;
        // The size the output must have, when the caller knows it.
        std::optional<uint64_t> expectedSize;
    };

    explicit LzmaAloneDecoder(Sink sink);
    LzmaAloneDecoder(Sink sink, Options options);
    ~LzmaAloneDecoder();
    LzmaAloneDecoder(const LzmaAloneDecoder&) = delete;
    LzmaAloneDecoder& operator=(const LzmaAloneDecoder&) = delete;

    // False with the reason once the data is bad or the sink refused; every
    // later call then fails the same way.
    bool Feed(std::span<const uint8_t> bytes, std::string& error);
    // The input is complete: false unless the data ended where it should.
    bool Finish(std::string& error);

    uint64_t Produced() const { return produced_; }
    // The header's length once read: UnknownLength for the end-marker form.
    std::optional<uint64_t> DeclaredLength() const { return declared_; }
    // After a failure: true when the sink refused (a write), false when the
    // data was at fault.
    bool SinkFailed() const { return sinkFailed_; }

private:
    struct Stream;
    bool Fail(std::string& error, std::string why);
    bool CheckHeader(std::string& error);
    bool Code(const uint8_t* data, size_t size, bool finish, std::string& error);

    Sink sink_;
    Options options_;
    std::unique_ptr<Stream> stream_;
    uint8_t header_[HeaderSize] = {};
    size_t headerHave_ = 0;
    std::optional<uint64_t> declared_;
    uint64_t limit_ = 0;  // the most output allowed
    uint64_t produced_ = 0;
    bool ended_ = false;
    bool sinkFailed_ = false;
    std::string failed_;  // the reason of the first failure
};

}  // namespace VeltoEngine

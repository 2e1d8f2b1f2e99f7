/*
 * Decodes one stand-alone LZMA container, fed in pieces of any size, on top of liblzma. Feed first
 * gathers the 13 header bytes; CheckHeader vets them and creates the stream, after which Code runs
 * header and data through lzma_code and hands each output chunk to the sink. Once the input is
 * complete, Finish flushes the decoder and judges whether the data ended at the right place. The
 * first failure is stored in failed_, and from then on Feed and Finish only repeat it.
 */
#include "host/net/LzmaAloneDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <lzma.h>

#include "host/net/LZMAUtility.h"

namespace VeltoEngine {

namespace {
// 256 KiB, the size of the output buffer and so the largest piece the sink gets in one call.
constexpr size_t kOutChunk = size_t(1) << 18;
// The decoder's own state beyond the dictionary.
constexpr uint64_t kDecoderSlack = uint64_t(1) << 20;

const char* LzmaMessage(lzma_ret ret) {
    switch (ret) {
        case LZMA_MEM_ERROR: return "out of memory";
        case LZMA_MEMLIMIT_ERROR: return "LZMA data needs more memory than allowed";
        case LZMA_FORMAT_ERROR: return "not an LZMA container";
        case LZMA_OPTIONS_ERROR: return "unsupported coder properties";
        case LZMA_DATA_ERROR: return "corrupt data";
        case LZMA_BUF_ERROR: return "truncated data";
        default: return "coder error";
    }
}
}  // namespace

// A null stream_ tells Feed and Finish that the header is still incomplete. The destructor may run
// even when starting the decoder failed, because lzma_end accepts a stream that is merely
// initialised.
struct LzmaAloneDecoder::Stream {
    lzma_stream s = LZMA_STREAM_INIT;
    std::vector<uint8_t> out = std::vector<uint8_t>(kOutChunk);
    ~Stream() { lzma_end(&s); }
};

LzmaAloneDecoder::LzmaAloneDecoder(Sink sink) : LzmaAloneDecoder(std::move(sink), Options{}) {}

// The output cap is fixed here, so a later SetLimits does not change it for this decoder; the
// dictionary cap is read only when the header is checked.
LzmaAloneDecoder::LzmaAloneDecoder(Sink sink, Options options) : sink_(std::move(sink)), options_(options) {
    if (options_.maxOutput == 0) options_.maxOutput = LZMAUtility::Limits().maxUncompressedSize;
}

// Defined here because destroying stream_ needs the complete Stream type, which the header only
// declares.
LzmaAloneDecoder::~LzmaAloneDecoder() = default;

// A non-empty failed_ is what marks the decoder as failed, so a reason must have text; Code
// supplies one when the sink gives none.
bool LzmaAloneDecoder::Fail(std::string& error, std::string why) {
    if (failed_.empty()) failed_ = std::move(why);
    error = failed_;
    return false;
}

bool LzmaAloneDecoder::CheckHeader(std::string& error) {
    const unsigned props = header_[0];
    if (props >= 9 * 5 * 5) return Fail(error, "invalid LZMA properties byte " + std::to_string(props));
    // The byte packs (pb * 5 + lp) * 9 + lc. For example 93 gives lc = 93 % 9 = 3 and lp = 10 % 5
    // = 0, with pb = 2 left over.
    const unsigned lc = props % 9, lp = (props / 9) % 5;
    if (lc + lp > 4)
        return Fail(error, "unsupported LZMA properties lc=" + std::to_string(lc) + " lp=" + std::to_string(lp));
    uint32_t dict = 0;
    for (int i = 0; i < 4; ++i) dict |= uint32_t(header_[1 + i]) << (8 * i);
    const uint32_t maxDict = LZMAUtility::Limits().maxDictionarySize;
    if (dict > maxDict)
        return Fail(error, "LZMA dictionary of " + std::to_string(dict) + " bytes is over the cap of " +
                               std::to_string(maxDict));
    uint64_t raw = 0;
    for (int i = 0; i < 8; ++i) raw |= uint64_t(header_[5 + i]) << (8 * i);
    // All ones also looks negative, so the unknown length is excluded before the sign test.
    if (raw != UnknownLength && static_cast<int64_t>(raw) < 0)
        return Fail(error, "LZMA container declares a negative length");
    if (raw != UnknownLength && options_.expectedSize && raw != *options_.expectedSize)
        return Fail(error, "container declares " + std::to_string(raw) + " bytes, the manifest " +
                               std::to_string(*options_.expectedSize));
    if (raw != UnknownLength && raw > options_.maxOutput)
        return Fail(error, "LZMA container declares " + std::to_string(raw) + " bytes, over the cap of " +
                               std::to_string(options_.maxOutput));
    declared_ = raw;
    // With an unknown length and an expected size of 500, output stops at 500 instead of running
    // on to the general cap.
    limit_ = raw != UnknownLength ? raw : options_.expectedSize.value_or(options_.maxOutput);
    stream_ = std::make_unique<Stream>();
    // Widened to 64 bits before doubling so it cannot overflow. With the default 64 MiB cap the
    // decoder may use 129 MiB.
    const lzma_ret ret = lzma_alone_decoder(&stream_->s, uint64_t(maxDict) * 2 + kDecoderSlack);
    if (ret != LZMA_OK) return Fail(error, std::string("cannot start the LZMA decoder: ") + LzmaMessage(ret));
    return true;
}

bool LzmaAloneDecoder::Feed(std::span<const uint8_t> bytes, std::string& error) {
    if (!failed_.empty()) return Fail(error, failed_);
    const uint8_t* data = bytes.data();
    size_t size = bytes.size();
    if (!stream_) {
        // With 10 header bytes held and a 20-byte piece, 3 complete the header and the other 17 go
        // on to Code.
        const size_t take = std::min(size, HeaderSize - headerHave_);
        // An empty span may carry a null pointer, which memcpy must not get.
        if (take > 0) std::memcpy(header_ + headerHave_, data, take);
        headerHave_ += take;
        data += take;
        size -= take;
        if (headerHave_ < HeaderSize) return true;
        // liblzma parses the container from its first byte, so the stored header has to go through
        // the decoder before any data.
        if (!CheckHeader(error) || !Code(header_, HeaderSize, false, error)) return false;
    }
    // An empty piece is skipped, as liblzma answers repeated calls without progress with
    // LZMA_BUF_ERROR, which would count as a failure here.
    return size == 0 || Code(data, size, false, error);
}

bool LzmaAloneDecoder::Code(const uint8_t* data, size_t size, bool finish, std::string& error) {
    lzma_stream& z = stream_->s;
    z.next_in = data;
    z.avail_in = size;
    for (;;) {
        // After the end lzma_code is not called again. This catches trailing bytes both in the
        // same piece and in a later Feed.
        if (ended_) return z.avail_in == 0 || Fail(error, "bytes follow the end of the LZMA data");
        z.next_out = stream_->out.data();
        z.avail_out = stream_->out.size();
        const lzma_ret ret = lzma_code(&z, finish ? LZMA_FINISH : LZMA_RUN);
        const size_t n = stream_->out.size() - z.avail_out;
        if (n > 0) {
            // Checked before the sink runs, so it never sees bytes past the limit. With a limit of
            // 300000, a first chunk of 262144 passes and a second of 40000 is refused whole.
            if (produced_ + n > limit_) {
                if (declared_ != UnknownLength) return Fail(error, "LZMA data runs past its declared length");
                return Fail(error, "LZMA data of unknown length runs past the cap of " + std::to_string(limit_) +
                                       " bytes");
            }
            std::string why;
            if (!sink_(std::span<const uint8_t>(stream_->out.data(), n), why)) {
                sinkFailed_ = true;
                return Fail(error, why.empty() ? "cannot store the decoded data" : why);
            }
            produced_ += n;
        }
        // Output from this last call has already reached the sink; looping back checks for
        // leftover input.
        if (ret == LZMA_STREAM_END) {
            ended_ = true;
            continue;
        }
        // Input that stops short: Finish says which end was missing.
        if (ret == LZMA_BUF_ERROR && finish) return true;
        if (ret != LZMA_OK) return Fail(error, std::string("LZMA decoding failed: ") + LzmaMessage(ret));
        // Done with this input once it is consumed and the output had room.
        if (z.avail_in == 0 && z.avail_out != 0) {
            if (!finish) return true;
            if (n == 0) return true;  // nothing more comes: Finish judges the end
        }
    }
}

bool LzmaAloneDecoder::Finish(std::string& error) {
    if (!failed_.empty()) return Fail(error, failed_);
    if (!stream_) return Fail(error, "LZMA container shorter than its 13-byte header");
    if (!Code(nullptr, 0, true, error)) return false;
    if (!ended_) {
        if (declared_ == UnknownLength) return Fail(error, "LZMA data of unknown length ends without its end marker");
        return Fail(error, "truncated LZMA data: it ends after " + std::to_string(produced_) + " of " +
                               std::to_string(*declared_) + " bytes");
    }
    // Reaching the end is not enough: the count must match the stated length too.
    if (declared_ != UnknownLength && produced_ != *declared_)
        return Fail(error, "LZMA data ends after " + std::to_string(produced_) + " of " + std::to_string(*declared_) +
                               " bytes");
    // CheckHeader could compare only a stated length, so for the unknown form this is the check
    // that catches 480 bytes where 500 were expected.
    if (options_.expectedSize && produced_ != *options_.expectedSize)
        return Fail(error, "unpacked " + std::to_string(produced_) + " of " + std::to_string(*options_.expectedSize) +
                               " bytes");
    return true;
}

}  // namespace VeltoEngine

#include "host/update/ContentUnpacker.h"

#include <cstring>
#include <vector>

#include <lzma.h>

#include "host/net/LZMAUtility.h"

namespace VeltoEngine {
namespace fs = std::filesystem;

namespace {
constexpr size_t kOutChunk = size_t(1) << 18;
// The decoder's own state beyond the dictionary.
constexpr uint64_t kDecoderSlack = uint64_t(1) << 20;
}  // namespace

struct ContentUnpacker::Decoder {
    lzma_stream s = LZMA_STREAM_INIT;
    std::vector<uint8_t> out = std::vector<uint8_t>(kOutChunk);
    ~Decoder() { lzma_end(&s); }
};

ContentUnpacker::ContentUnpacker(fs::path target, AbFileVersionData expected)
    : target_(std::move(target)), staging_(StagingPathFor(target_)), expected_(std::move(expected)) {}

ContentUnpacker::~ContentUnpacker() {
    if (!installed_) Abort();
}

fs::path ContentUnpacker::StagingPathFor(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".velto-unpack");
}

bool ContentUnpacker::DataError(std::string& error, std::string why) {
    storageError_ = false;
    error = std::move(why);
    return false;
}

bool ContentUnpacker::DiskError(std::string& error, std::string why) {
    storageError_ = true;
    error = std::move(why);
    return false;
}

void ContentUnpacker::Close() { file_.Close(); }

bool ContentUnpacker::Begin(const engine::HttpResponse&, std::string& error) {
    Close();
    decoder_.reset();
    headerHave_ = 0;
    produced_ = 0;
    storageError_ = false;
    finished_ = false;
    installed_ = false;
    md5_.Final();  // starts over
    if (expected_.md5.size() != 16)
        return DataError(error, "the manifest entry has no 16-byte MD5 to check the file against");
    std::error_code ec;
    fs::create_directories(staging_.parent_path(), ec);
    if (ec) return DiskError(error, "cannot create folder " + staging_.parent_path().string() + ": " + ec.message());
    std::string why;
    if (!file_.Open(staging_, engine::OutputFile::Mode::Replace, &why, target_)) return DiskError(error, why);
    return true;
}

bool ContentUnpacker::Write(std::span<const uint8_t> bytes, std::string& error) {
    const uint8_t* data = bytes.data();
    size_t size = bytes.size();
    if (!decoder_) {
        const size_t take = std::min(size, sizeof header_ - headerHave_);
        std::memcpy(header_ + headerHave_, data, take);
        headerHave_ += take;
        data += take;
        size -= take;
        if (headerHave_ < sizeof header_) return true;
        // The container states its length: it must be the entry's, which
        // also bounds the disk it may take.
        uint64_t declared = 0;
        for (int i = 0; i < 8; ++i) declared |= uint64_t(header_[5 + i]) << (8 * i);
        if (declared != expected_.size)
            return DataError(error, "container declares " + std::to_string(declared) + " bytes, the manifest " +
                                        std::to_string(expected_.size));
        uint32_t dict = 0;
        for (int i = 0; i < 4; ++i) dict |= uint32_t(header_[1 + i]) << (8 * i);
        const uint32_t maxDict = LZMAUtility::Limits().maxDictionarySize;
        if (dict > maxDict)
            return DataError(error, "LZMA dictionary of " + std::to_string(dict) + " bytes is over the cap of " +
                                        std::to_string(maxDict));
        decoder_ = std::make_unique<Decoder>();
        if (lzma_alone_decoder(&decoder_->s, uint64_t(maxDict) * 2 + kDecoderSlack) != LZMA_OK)
            return DataError(error, "cannot start the LZMA decoder");
        if (!Decode(header_, sizeof header_, false, error)) return false;
    }
    return size == 0 || Decode(data, size, false, error);
}

bool ContentUnpacker::Decode(const uint8_t* data, size_t size, bool finish, std::string& error) {
    lzma_stream& z = decoder_->s;
    z.next_in = data;
    z.avail_in = size;
    for (;;) {
        z.next_out = decoder_->out.data();
        z.avail_out = decoder_->out.size();
        const lzma_ret ret = lzma_code(&z, finish ? LZMA_FINISH : LZMA_RUN);
        const size_t n = decoder_->out.size() - z.avail_out;
        if (n > 0) {
            const uint64_t total = produced_.load(std::memory_order_relaxed) + n;
            if (total > expected_.size) return DataError(error, "data runs past its declared length");
            md5_.Update(std::span<const uint8_t>(decoder_->out.data(), n));
            std::string why;
            if (!file_.Write(decoder_->out.data(), n, &why)) return DiskError(error, why);
            produced_.store(total, std::memory_order_relaxed);
        }
        if (ret == LZMA_STREAM_END) {
            if (z.avail_in != 0) return DataError(error, "bytes follow the end of the LZMA data");
            return true;
        }
        if (ret != LZMA_OK) {
            if (ret == LZMA_MEMLIMIT_ERROR) return DataError(error, "LZMA data needs more memory than allowed");
            return DataError(error, ret == LZMA_BUF_ERROR ? "truncated LZMA data" : "corrupt LZMA data");
        }
        // Done with this input once it is consumed and the output had room.
        if (z.avail_in == 0 && z.avail_out != 0 && !finish) return true;
        if (finish && n == 0 && z.avail_in == 0 && z.avail_out != 0) return DataError(error, "truncated LZMA data");
    }
}

bool ContentUnpacker::Finish(std::string& error) {
    if (!file_.IsOpen()) return DataError(error, "nothing to finish");
    if (!decoder_) return DataError(error, headerHave_ == 0 ? "empty reply" : "reply shorter than an LZMA header");
    if (!Decode(nullptr, 0, true, error)) return false;
    const uint64_t produced = Produced();
    if (produced != expected_.size)
        return DataError(error, "unpacked " + std::to_string(produced) + " of " + std::to_string(expected_.size) +
                                    " bytes");
    const MD5Digest digest = md5_.Final();
    if (!std::equal(digest.begin(), digest.end(), expected_.md5.begin()))
        return DataError(error, "MD5 " + MD5Hasher::Hex(digest) + " differs from the manifest's " +
                                    MD5Hasher::Hex(expected_.md5));
    std::string why;
    if (!file_.Close(&why)) return DiskError(error, why);
    decoder_.reset();
    finished_ = true;
    return true;
}

bool ContentUnpacker::Sync(std::string& error) {
    std::string why;
    if (!engine::SyncFile(staging_, &why, target_)) return DiskError(error, why);
    return true;
}

void ContentUnpacker::Abort() {
    Close();
    finished_ = false;
    decoder_.reset();
    std::error_code ec;
    fs::remove(staging_, ec);
}

bool ContentUnpacker::Install(std::string& error) {
    if (!finished_) {
        error = "nothing verified to install";
        return false;
    }
    if (!engine::RenameFile(staging_, target_, &error)) {
        storageError_ = true;
        return false;
    }
    installed_ = true;
    return true;
}

}  // namespace VeltoEngine

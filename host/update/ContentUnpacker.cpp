/*
 * Decodes one download into a staging file while hashing it, and lets it replace the target only
 * once size and digests match. The order is Begin, Write for each chunk, Finish, Sync, Install;
 * another Begin starts over. Decoded bytes pass through one sink that feeds the hashes, the file
 * and the progress count. Failures before Install go through DataError or DiskError, which tell
 * the caller whether the bytes or the storage were at fault.
 */
#include "host/update/ContentUnpacker.h"

#include "host/net/LzmaAloneDecoder.h"

namespace VeltoEngine {
namespace fs = std::filesystem;

ContentUnpacker::ContentUnpacker(fs::path target, AbFileVersionData expected, std::optional<Sha256Digest> sha256)
    : target_(std::move(target)),
      staging_(StagingPathFor(target_)),
      expected_(std::move(expected)),
      expectedSha256_(sha256) {
    if (expectedSha256_) sha256_.emplace();
}

ContentUnpacker::~ContentUnpacker() {
    if (!installed_) Abort();
}

// Staged in the target's own folder so that Install is a rename within one directory: "ui/a.bytes"
// is staged as "ui/.a.bytes.velto-unpack".
fs::path ContentUnpacker::StagingPathFor(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".velto-unpack");
}

bool ContentUnpacker::DataError(std::string& error, std::string why) {
    storageError_ = false;
    checkFailed_ = true;
    error = std::move(why);
    return false;
}

bool ContentUnpacker::DiskError(std::string& error, std::string why) {
    storageError_ = true;
    checkFailed_ = false;
    error = std::move(why);
    return false;
}

void ContentUnpacker::Close() { file_.Close(); }

bool ContentUnpacker::Begin(const engine::HttpResponse&, std::string& error) {
    Close();
    decoder_.reset();
    produced_ = 0;
    storageError_ = false;
    checkFailed_ = false;
    finished_ = false;
    installed_ = false;
    md5_.Final();  // starts over
    if (sha256_) sha256_->Final();
    // Finish compares 16 bytes starting at expected_.md5.begin(), so a shorter entry must be
    // turned away here or that comparison would read past its end.
    if (expected_.md5.size() != 16)
        return DataError(error, "the manifest entry has no 16-byte MD5 to check the file against");
    std::error_code ec;
    fs::create_directories(staging_.parent_path(), ec);
    if (ec) return DiskError(error, "cannot create folder " + staging_.parent_path().string() + ": " + ec.message());
    std::string why;
    if (!file_.Open(staging_, engine::OutputFile::Mode::Replace, &why, target_)) return DiskError(error, why);
    // The output is held to the manifest entry's size, which also bounds
    // the disk a container may take; its digest is taken on the way.
    LzmaAloneDecoder::Options options;
    options.expectedSize = expected_.size;
    // A false return from this sink is what SinkFailed() reports, which lets Write and Finish tell
    // a failed disk write from a corrupt container.
    decoder_ = std::make_unique<LzmaAloneDecoder>(
        [this](std::span<const uint8_t> bytes, std::string& why) {
            md5_.Update(bytes);
            if (sha256_) sha256_->Update(bytes);
            if (!file_.Write(bytes.data(), bytes.size(), &why)) return false;
            produced_.fetch_add(bytes.size(), std::memory_order_relaxed);
            return true;
        },
        options);
    return true;
}

bool ContentUnpacker::Write(std::span<const uint8_t> bytes, std::string& error) {
    if (!decoder_) return DataError(error, "nothing begun");
    if (decoder_->Feed(bytes, error)) return true;
    return decoder_->SinkFailed() ? DiskError(error, error) : DataError(error, error);
}

bool ContentUnpacker::Finish(std::string& error) {
    if (!file_.IsOpen() || !decoder_) return DataError(error, "nothing to finish");
    if (!decoder_->Finish(error)) return decoder_->SinkFailed() ? DiskError(error, error) : DataError(error, error);
    const MD5Digest digest = md5_.Final();
    if (!std::equal(digest.begin(), digest.end(), expected_.md5.begin()))
        return DataError(error, "MD5 " + MD5Hasher::Hex(digest) + " differs from the manifest's " +
                                    MD5Hasher::Hex(expected_.md5));
    if (sha256_ && sha256_->Final() != *expectedSha256_)
        return DataError(error, "SHA-256 differs from the signed one");
    std::string why;
    // Closing can still report a write error, so finished_ is set only after it.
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

// Checks only that Finish passed; calling Sync first is up to the caller. After a failed rename
// installed_ stays false, so the destructor still removes the staging file.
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

#pragma once
// Unpacks one downloaded content file on the download's worker thread: the
// LZMA container is decoded as it arrives into a staging file beside the
// target and its length and MD5 are checked against the server manifest's
// entry. Sync() then puts it on disk (on another thread, so the download's
// worker can start its next file). The old target stays untouched
// throughout; installing is a rename on the main thread after the sync, so
// a crash at any point leaves either the old file or the new one, never a
// truncated file that a manifest vouches for.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/files/OutputFile.h"
#include "host/update/AbFileVersionData.h"
#include "host/update/MD5Hasher.h"
#include "host/update/Sha256Hasher.h"
#include "host/update/WiseDownload.h"

namespace VeltoEngine {

class LzmaAloneDecoder;

class ContentUnpacker : public DownloadConsumer {
public:
    // With `sha256` (a signed set) the file must also have that SHA-256.
    ContentUnpacker(std::filesystem::path target, AbFileVersionData expected,
                    std::optional<Sha256Digest> sha256 = std::nullopt);
    ~ContentUnpacker() override;

    // The one name of a target's staging file, for every place that makes,
    // installs or deletes it.
    static std::filesystem::path StagingPathFor(const std::filesystem::path& target);

    bool Begin(const engine::HttpResponse& head, std::string& error) override;
    bool Write(std::span<const uint8_t> bytes, std::string& error) override;
    bool Finish(std::string& error) override;
    void Abort() override;
    // After a successful Finish: the staging file's data reaches the disk.
    bool Sync(std::string& error);

    // Decoded bytes so far (any thread).
    uint64_t Produced() const { return produced_.load(std::memory_order_relaxed); }
    // After a failure: true when it was the disk (a write, a sync), false
    // when the data was at fault (corrupt, truncated, wrong digest).
    bool StorageError() const { return storageError_; }
    // After a failure: true when the bytes arrived and were not the file
    // (a corrupt or short container, another size, MD5 or SHA-256), false
    // when the disk or the transfer failed.
    bool CheckFailed() const { return checkFailed_; }

    // Main thread, after a successful Finish and Sync: renames the staging file over
    // the target. False (with the reason) when the rename fails. An
    // unpacker destroyed before installing removes its staging file.
    bool Install(std::string& error);

    const std::filesystem::path& target() const { return target_; }
    const AbFileVersionData& expected() const { return expected_; }

private:
    bool DataError(std::string& error, std::string why);
    bool DiskError(std::string& error, std::string why);
    void Close();

    std::filesystem::path target_;
    std::filesystem::path staging_;
    AbFileVersionData expected_;
    std::unique_ptr<LzmaAloneDecoder> decoder_;
    engine::OutputFile file_;
    MD5Hasher md5_;
    std::optional<Sha256Digest> expectedSha256_;
    std::optional<Sha256Hasher> sha256_;
    std::atomic<uint64_t> produced_{0};
    bool storageError_ = false;
    bool checkFailed_ = false;
    bool finished_ = false;   // verified
    bool installed_ = false;  // renamed over the target
};

}  // namespace VeltoEngine

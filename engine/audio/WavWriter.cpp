/*
 * Streams samples into a WAV file and reads such files back. Open writes a header for zero frames
 * to a temporary file, Write appends samples and counts frames, and Close rewrites the header from
 * that count and renames the file. These three take the same mutex. A failed write is remembered
 * and makes Close fail.
 */
#include "engine/audio/WavWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "engine/files/Files.h"

namespace engine::audio {
namespace {

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Shifting puts the lowest byte first whatever the machine's own byte order.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Header(uint8_t h[44], int rate, int channels, uint64_t frames) {
    const uint64_t data64 = frames * uint64_t(channels) * 2;
    // Capped so that 36 + data still fits in 32 bits. One second of stereo at 48000 Hz gives 48000
    // * 2 * 2 = 192000 data bytes and a RIFF size of 192036.
    const uint32_t data = data64 > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : uint32_t(data64);
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, uint16_t(channels));
    Put32(h + 24, uint32_t(rate));
    Put32(h + 28, uint32_t(rate * channels * 2));
    Put16(h + 32, uint16_t(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, int rate, int channels, std::string* error) {
    std::lock_guard lock(mutex_);
    if (file_) return Fail(error, "already writing " + path_);
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        return Fail(error, "cannot write " + path + ": no folder " + parent.string());
    // The process id keeps two processes with the same target out of each other's temporary file.
    temp_ = path + ".part" + std::to_string(::getpid());
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) return Fail(error, "cannot write " + temp_ + ": " + std::strerror(errno));
    path_ = path;
    rate_ = rate;
    channels_ = channels;
    frames_ = 0;
    failed_ = false;
    uint8_t h[44];
    Header(h, rate, channels, 0);
    // This header holds the place of the final one, which has the same 44 bytes. If it fails, Open
    // still returns true and Close reports the failure.
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
    return true;
}

void WavWriter::Write(const int16_t* samples, size_t frames) {
    std::lock_guard lock(mutex_);
    if (!file_ || failed_) return;
    const size_t n = frames * size_t(channels_);
    // WAV data is little-endian, as the machines we run on are.
    if (std::fwrite(samples, sizeof(int16_t), n, file_) != n) failed_ = true;
    frames_ += frames;
}

bool WavWriter::Close(std::string* error) {
    std::lock_guard lock(mutex_);
    if (!file_) return true;
    uint8_t h[44];
    Header(h, rate_, channels_, frames_);
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    // fclose comes first in the expression so the file is closed even after an earlier failure,
    // and an error in its last flush counts too.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) ok = false;
    if (!ok) {
        // The text is taken before remove, which may change errno.
        const std::string why = std::strerror(errno);
        std::remove(temp_.c_str());
        return Fail(error, "cannot write " + path_ + ": " + why);
    }
    return true;
}

bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels,
             std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadAllBytes(path, bytes, error)) return false;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail(error, path + ": not a WAV file");
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Get32(&bytes[at + 4]);
        const size_t body = at + 8;
        // body is at most bytes.size() here, so the subtraction cannot wrap.
        if (size > bytes.size() - body) return Fail(error, path + ": chunk runs past the end");
        // 16 bytes are required because the sample width is read at offsets 14 and 15.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            if (Get16(&bytes[body]) != 1 || Get16(&bytes[body + 14]) != 16)
                return Fail(error, path + ": not 16-bit PCM");
            channels = Get16(&bytes[body + 2]);
            rate = int(Get32(&bytes[body + 4]));
            haveFormat = true;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            if (!haveFormat) return Fail(error, path + ": data before format");
            // An odd size drops its last byte: 5 bytes give 2 samples.
            samples.resize(size / 2);
            std::memcpy(samples.data(), &bytes[body], samples.size() * 2);
            return true;
        }
        // Chunks are padded to an even length, so one of 5 bytes takes 6.
        at = body + size + (size & 1);
    }
    return Fail(error, path + ": no data chunk");
}

}  // namespace engine::audio

#pragma once
// Writes the mix as a 16-bit PCM WAV file while it is made. The samples go
// to a temporary file beside the target; Close fills in the sizes and
// renames it into place, so a run cut short never leaves a half file under
// the asked name. Safe to feed from the thread that mixes.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace engine::audio {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, int rate, int channels, std::string* error = nullptr);
    void Write(const int16_t* samples, size_t frames);
    // Finishes the header and renames the file into place.
    bool Close(std::string* error = nullptr);
    bool IsOpen() const { return file_ != nullptr; }
    uint64_t FramesWritten() const { return frames_; }

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::string path_, temp_;
    int rate_ = 0, channels_ = 0;
    uint64_t frames_ = 0;
    bool failed_ = false;
};

// Reads a 16-bit PCM WAV file (tests and tools measure what was written).
bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels,
             std::string* error = nullptr);

}  // namespace engine::audio

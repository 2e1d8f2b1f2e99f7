/*
 * Compresses and decompresses LZMA data held in memory or in files, piece by piece. A Source
 * supplies input and a ByteSink takes output, so one Encode and one Decode serve all the public
 * methods, which only choose the two ends. Compressed output is a 13-byte header written here,
 * followed by a raw stream from liblzma; decoding goes through LzmaAloneDecoder. File output goes
 * through an AtomicFileWriter that is committed only after coding has succeeded. Failures are
 * logged and also copied to the caller's error string if one was given.
 */
#include "host/net/LZMAUtility.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <lzma.h>
#include <sys/stat.h>

#include "engine/files/AtomicFile.h"
#include "host/net/LzmaAloneDecoder.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace fs = std::filesystem;

namespace {

// Size of the file read buffer and of the encoder's output buffer: 256 KiB.
constexpr size_t kChunk = size_t(1) << 18;

// Shared by the whole process and starting at the LZMALimits defaults. Each value is atomic by
// itself; the two are not updated as a pair.
std::atomic<uint64_t> g_maxUncompressed{LZMALimits{}.maxUncompressedSize};
std::atomic<uint32_t> g_maxDictionary{LZMALimits{}.maxDictionarySize};

// Hands out the next piece of input: data/size, size 0 at the end. False
// when the input cannot be read.
using Source = std::function<bool(const uint8_t*& data, size_t& size, std::string& error)>;

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct LzmaStream {
    lzma_stream s = LZMA_STREAM_INIT;
    // Frees the coder's memory on every return path of Encode, including the early ones; on a
    // stream that was only initialized it does nothing.
    ~LzmaStream() { lzma_end(&s); }
};

const char* LzmaMessage(lzma_ret ret) {
    switch (ret) {
        case LZMA_MEM_ERROR: return "out of memory";
        case LZMA_MEMLIMIT_ERROR: return "memory limit reached";
        case LZMA_FORMAT_ERROR: return "not an LZMA container";
        case LZMA_OPTIONS_ERROR: return "unsupported coder properties";
        case LZMA_DATA_ERROR: return "corrupt data";
        case LZMA_BUF_ERROR: return "truncated data";
        default: return "coder error";
    }
}

bool Fail(std::string* error, const std::string& why) {
    // The caller's error pointer may be null. The constant false result lets a bool method report
    // and return in one statement.
    if (error) *error = why;
    return false;
}

Source SpanSource(std::span<const uint8_t> bytes) {
    // The first call hands out all the bytes and the second reports the end with size 0. An empty
    // span therefore ends at once. The bytes are not copied, so they must outlive the source.
    return [bytes, done = false](const uint8_t*& data, size_t& size, std::string&) mutable {
        data = bytes.data();
        size = done ? 0 : bytes.size();
        done = true;
        return true;
    };
}

Source FileSource(std::FILE* f, const fs::path& path) {
    // The buffer is shared because std::function may copy the lambda. Each call overwrites it, so
    // a piece is valid only until the next one is requested. The file handle is borrowed and must
    // stay open meanwhile.
    auto buffer = std::make_shared<std::vector<uint8_t>>(kChunk);
    return [f, path, buffer](const uint8_t*& data, size_t& size, std::string& error) {
        size = std::fread(buffer->data(), 1, buffer->size(), f);
        data = buffer->data();
        // The error flag matters only when no bytes came; a partial read is handed out first.
        if (size == 0 && std::ferror(f)) {
            error = "cannot read " + path.string() + ": " + std::strerror(errno);
            return false;
        }
        return true;
    };
}

FilePtr OpenForReading(const fs::path& path, std::string& error) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return f;
}

// Every decode form: the input piece by piece through the one decoder.
// `onDeclared` learns the stated length before any output (to size a
// buffer).
bool Decode(const Source& source, const ByteSink& sink, std::string& error,
            const std::function<void(uint64_t)>& onDeclared = {}) {
    // A sink that fails may have said why in `error` (the writer's reason).
    LzmaAloneDecoder decoder([&sink, &error](std::span<const uint8_t> bytes, std::string& why) {
        if (sink(bytes)) return true;
        why = error;
        return false;
    });
    // Without a callback there is nothing to announce, so the header is not split off and pieces
    // go to the decoder whole.
    bool told = !onDeclared;
    for (;;) {
        const uint8_t* chunk = nullptr;
        size_t size = 0;
        if (!source(chunk, size, error)) return false;
        if (size == 0) break;
        std::span<const uint8_t> piece(chunk, size);
        if (!told) {
            // The header alone first, so the length is known before output.
            const size_t head = std::min(size, LZMAUtility::HeaderSize);
            // A first piece of 100 bytes is fed as 13 and then 87. If DeclaredLength still gives
            // none after that, told stays false and the next piece is split the same way.
            if (!decoder.Feed(piece.first(head), error)) return false;
            piece = piece.subspan(head);
            if (auto declared = decoder.DeclaredLength()) {
                // An unknown length is not passed on, but told is still set so that the question
                // is not asked again.
                if (*declared != LzmaAloneDecoder::UnknownLength) onDeclared(*declared);
                told = true;
            }
        }
        if (!decoder.Feed(piece, error)) return false;
    }
    return decoder.Finish(error);
}

// The 13 header bytes for the coder settings and the stated length.
void WriteHeader(const lzma_options_lzma& options, uint64_t length, uint8_t* h) {
    // Packs three settings into one byte: lc 3, lp 0 and pb 2 give (2 * 5 + 0) * 9 + 3 = 93.
    h[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
    // The dictionary size as common decoders expect it: rounded up to 2^n or 2^n + 2^(n-1).
    uint32_t d = options.dict_size - 1;
    // The shifts fill every bit below the top two, and the increment then carries into a round
    // size. For 5000, d starts at 4999, fills to 6143 and ends as 6144, which is 4096 + 2048.
    // Having subtracted 1 first keeps a size that is already round unchanged.
    d |= d >> 2;
    d |= d >> 3;
    d |= d >> 4;
    d |= d >> 8;
    d |= d >> 16;
    ++d;
    // Both the dictionary size and the length are stored lowest byte first.
    for (int i = 0; i < 4; ++i) h[1 + i] = static_cast<uint8_t>(d >> (8 * i));
    for (int i = 0; i < 8; ++i) h[5 + i] = static_cast<uint8_t>(length >> (8 * i));
}

// The streaming encoder: default settings, the header's length field set to
// `length`, which the input must match exactly. The data carries no end
// marker, since the header states where it ends: a stream with both can be
// cut short at the length by a decoder that reads it in blocks, leaving the
// marker's bytes as trailing garbage (xz then calls the file corrupt).
bool Encode(const Source& source, uint64_t length, const ByteSink& sink, std::string& error) {
    if (length > uint64_t(INT64_MAX)) {
        error = "input too large";
        return false;
    }
    lzma_options_lzma options;
    // This liblzma call returns true on failure, unlike the lzma_ret calls below.
    if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT)) {
        error = "cannot set up the LZMA encoder";
        return false;
    }
    options.ext_flags = 0;  // no end marker
    // The entry with LZMA_VLI_UNKNOWN ends the filter list. The raw encoder emits no container
    // header, which is why WriteHeader supplies one.
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    LzmaStream z;
    lzma_ret ret = lzma_raw_encoder(&z.s, filters);
    if (ret != LZMA_OK) {
        error = std::string("cannot start the LZMA encoder: ") + LzmaMessage(ret);
        return false;
    }
    uint8_t header[LZMAUtility::HeaderSize];
    WriteHeader(options, length, header);
    // The header goes out before any input is read, so the length it states is a promise that is
    // checked at the end.
    if (!sink(std::span<const uint8_t>(header, sizeof header))) {
        // A sink may already have set a more exact reason; the general text is only for one that
        // gave none.
        if (error.empty()) error = "cannot store the encoded data";
        return false;
    }
    std::vector<uint8_t> out(kChunk);
    uint64_t consumed = 0;
    bool eof = false;
    for (;;) {
        // New input is fetched only once the old piece is used up, because the source may reuse
        // its buffer.
        if (z.s.avail_in == 0 && !eof) {
            const uint8_t* data = nullptr;
            size_t size = 0;
            if (!source(data, size, error)) return false;
            if (size == 0) eof = true;
            consumed += size;
            z.s.next_in = data;
            z.s.avail_in = size;
        }
        z.s.next_out = out.data();
        z.s.avail_out = out.size();
        // After the input ends, LZMA_FINISH is repeated until LZMA_STREAM_END, since the encoder
        // may hold more output than one buffer takes.
        ret = lzma_code(&z.s, eof ? LZMA_FINISH : LZMA_RUN);
        const size_t n = out.size() - z.s.avail_out;
        // Output is stored before ret is examined, because the call that returns LZMA_STREAM_END
        // can also deliver the last bytes.
        if (n > 0 && !sink(std::span<const uint8_t>(out.data(), n))) {
            if (error.empty()) error = "cannot store the encoded data";
            return false;
        }
        if (ret == LZMA_STREAM_END) break;
        if (ret != LZMA_OK) {
            error = std::string("LZMA encoding failed: ") + LzmaMessage(ret);
            return false;
        }
    }
    // A file that grew or shrank during the read would contradict the length in the header, so the
    // result is rejected although the encoder itself succeeded.
    if (consumed != length) {
        error = "input changed size while it was compressed";
        return false;
    }
    return true;
}

ByteSink WriterSink(engine::AtomicFileWriter& writer, const ByteSink& tap, std::string& error) {
    // Writes first and then shows the same bytes to the tap, if there is one; a tap that returns
    // false stops the coding. The writer, tap and error are held by reference and must outlive the
    // sink.
    return [&writer, &tap, &error](std::span<const uint8_t> bytes) {
        if (!writer.Write(bytes)) {
            error = writer.error();
            return false;
        }
        return !tap || tap(bytes);
    };
}

bool DecodeToFile(const Source& source, const fs::path& outFile, std::string* error, const ByteSink& tap) {
    std::string why;
    engine::AtomicFileWriter writer(outFile);
    if (!writer.ok()) return Fail(error, writer.error());
    // Commit runs only when Decode has succeeded. The tap may already have seen bytes by the time
    // decoding fails, so what it gathered counts only if the whole call returns true.
    if (!Decode(source, WriterSink(writer, tap, why), why) || !writer.Commit()) {
        // A failed Commit leaves why empty, so the reason is taken from the writer.
        if (why.empty()) why = writer.error();
        writer.Abort();
        DebugInfo::Log("cannot decompress into " + outFile.string() + ": " + why, LogLevel::Error);
        return Fail(error, why);
    }
    return true;
}

}  // namespace

LZMALimits LZMAUtility::Limits() { return {g_maxUncompressed.load(), g_maxDictionary.load()}; }

void LZMAUtility::SetLimits(const LZMALimits& limits) {
    g_maxUncompressed.store(limits.maxUncompressedSize);
    g_maxDictionary.store(limits.maxDictionarySize);
}

std::optional<std::vector<uint8_t>> LZMAUtility::CompressToStream(std::span<const uint8_t> data, std::string* error) {
    std::vector<uint8_t> out;
    // A starting guess of half the input plus some room; the vector still grows if the data
    // compresses less well.
    out.reserve(HeaderSize + data.size() / 2 + 64);
    std::string why;
    ByteSink sink = [&out](std::span<const uint8_t> b) {
        out.insert(out.end(), b.begin(), b.end());
        return true;
    };
    if (!Encode(SpanSource(data), data.size(), sink, why)) {
        DebugInfo::Log("LZMA compression failed: " + why, LogLevel::Error);
        Fail(error, why);
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<uint8_t>> LZMAUtility::DecompressToStream(std::span<const uint8_t> dataIn,
                                                                    size_t totalDataSize, size_t offset,
                                                                    std::string* error) {
    // totalDataSize is an end position in dataIn, not a count from offset: 100 with an offset of
    // 20 decodes 80 bytes. Checking both here keeps the subtraction below from wrapping.
    if (totalDataSize > dataIn.size() || offset > totalDataSize) {
        std::string why = "LZMA container range " + std::to_string(offset) + ".." + std::to_string(totalDataSize) +
                          " lies outside " + std::to_string(dataIn.size()) + " bytes";
        DebugInfo::Log(why, LogLevel::Error);
        Fail(error, why);
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    std::string why;
    ByteSink sink = [&out](std::span<const uint8_t> b) {
        out.insert(out.end(), b.begin(), b.end());
        return true;
    };
    // Reserve for what the header promises, but no more than a slice up front:
    // the promise is only believed as the data keeps coming.
    auto reserve = [&out](uint64_t declared) { out.reserve(static_cast<size_t>(std::min<uint64_t>(declared, 64u << 20))); };
    // Output collected before a failure is dropped with out; the caller gets all of the data or
    // none.
    if (!Decode(SpanSource(dataIn.subspan(offset, totalDataSize - offset)), sink, why, reserve)) {
        DebugInfo::Log("LZMA decompression failed: " + why, LogLevel::Error);
        Fail(error, why);
        return std::nullopt;
    }
    return out;
}

std::optional<uint64_t> LZMAUtility::CompressToFile(const fs::path& inFile, const fs::path& outFile,
                                                    std::string* error) {
    std::string why;
    FilePtr in = OpenForReading(inFile, why);
    struct stat st {};
    // The size becomes the length in the header, so only a regular file will do; a pipe has no
    // size to state. Asking the open handle rather than the path describes the very file that will
    // be read.
    if (in && (::fstat(::fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode)))
        why = inFile.string() + " is not a regular file";
    // A failed open and an unsuitable file both arrive here with why set, before the output writer
    // is created.
    if (!why.empty()) {
        DebugInfo::Log("LZMA compression failed: " + why, LogLevel::Error);
        Fail(error, why);
        return std::nullopt;
    }
    engine::AtomicFileWriter writer(outFile);
    const ByteSink noTap;
    // The tests run in order and stop at the first failure, so Commit is reached only after a
    // complete encode whose input matched st_size.
    if (!writer.ok() || !Encode(FileSource(in.get(), inFile), static_cast<uint64_t>(st.st_size),
                                WriterSink(writer, noTap, why), why) ||
        !writer.Commit()) {
        if (why.empty()) why = writer.error();
        writer.Abort();
        DebugInfo::Log("cannot compress " + inFile.string() + " into " + outFile.string() + ": " + why, LogLevel::Error);
        Fail(error, why);
        return std::nullopt;
    }
    return writer.bytesWritten();
}

bool LZMAUtility::DecompressToFile(std::span<const uint8_t> dataIn, const fs::path& outFile, std::string* error,
                                   const ByteSink& tap) {
    return DecodeToFile(SpanSource(dataIn), outFile, error, tap);
}

bool LZMAUtility::DecompressFileToFile(const fs::path& inFile, const fs::path& outFile, std::string* error,
                                       const ByteSink& tap) {
    std::string why;
    FilePtr in = OpenForReading(inFile, why);
    if (!in) {
        DebugInfo::Log("LZMA decompression failed: " + why, LogLevel::Error);
        return Fail(error, why);
    }
    // The source only borrows the handle, so in has to stay in scope until decoding returns.
    return DecodeToFile(FileSource(in.get(), inFile), outFile, error, tap);
}

}  // namespace VeltoEngine

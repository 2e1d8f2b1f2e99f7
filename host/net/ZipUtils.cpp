/*
 * Inflates a zlib file through two 64 KiB buffers, so memory use does not grow with the file. Each
 * round refills the input once it is used up, inflates, checks the running total against the cap
 * shared with ZlibUtility and hands the bytes to the atomic writer. Commit is reached only after
 * zlib reports the end of the stream.
 */
#include "host/net/ZipUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "engine/files/AtomicFile.h"
#include "host/net/ZlibUtility.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

bool ZipUtils::DecompressFile(const std::filesystem::path& CompressedFileName,
                              const std::filesystem::path& DecompressFileName, std::string* error) {
    auto fail = [&](const std::string& why) {
        DebugInfo::Log("cannot inflate " + CompressedFileName.string() + ": " + why, LogLevel::Error);
        if (error) *error = why;
        return false;
    };
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> in(std::fopen(CompressedFileName.c_str(), "rb"));
    if (!in) return fail(std::strerror(errno));

    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail("cannot start zlib inflation");
    // Declared only after inflateInit succeeded, so each return below releases zlib's state and a
    // failed start is never ended.
    struct Ender {
        z_stream* z;
        ~Ender() { inflateEnd(z); }
    } ender{&z};

    const uint64_t cap = VeltoEngine::ZlibUtility::MaxInflatedSize();
    engine::AtomicFileWriter out(DecompressFileName);
    if (!out.ok()) return fail(out.error());
    std::vector<uint8_t> inBuf(1 << 16), outBuf(1 << 16);
    int rc = Z_OK;
    bool eof = false;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && !eof) {
            size_t got = std::fread(inBuf.data(), 1, inBuf.size(), in.get());
            if (got == 0 && std::ferror(in.get())) return fail(std::strerror(errno));
            // End of file does not stop the loop, since zlib may still hold output that did not
            // fit the last buffer.
            if (got == 0) eof = true;
            z.next_in = inBuf.data();
            z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = outBuf.data();
        z.avail_out = static_cast<uInt>(outBuf.size());
        rc = inflate(&z, Z_NO_FLUSH);
        size_t n = outBuf.size() - z.avail_out;
        // Checked before writing: with a cap of 100000, a first full buffer of 65536 bytes passes
        // and a second, making 131072, fails unwritten.
        if (out.bytesWritten() + n > cap) return fail("inflates past the cap of " + std::to_string(cap) + " bytes");
        if (n > 0 && !out.Write(outBuf.data(), n)) return fail(out.error());
        // Z_BUF_ERROR only means no progress was possible, so it is fatal just when no input is
        // left; an empty file ends here too.
        if (rc == Z_BUF_ERROR && eof && z.avail_in == 0) return fail("zlib stream is truncated");
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return fail(std::string("zlib inflation failed: ") + (z.msg ? z.msg : zError(rc)));
    }
    if (!out.Commit()) return fail(out.error());
    return true;
}

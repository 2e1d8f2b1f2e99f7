/*
 * Tests the streaming decoder for .lzma data in both forms: with a stated length, and with an
 * unknown length closed by an end marker. Input goes in through Feed in pieces of any size, output
 * leaves through a sink callback, and Finish decides whether the stream was complete. Decode runs
 * this sequence and collects the outcome, so most tests only choose the input, the options and the
 * piece size. The last test drives the decoder directly to see how a failing sink is reported.
 */
#include "host/net/LzmaAloneDecoder.h"

#include <gtest/gtest.h>

#include <random>

#include "host/net/LZMAUtility.h"
#include "support/EndMarkerLzma.h"

using VeltoEngine::LzmaAloneDecoder;
using VeltoEngine::LZMAUtility;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Sample(size_t n) {
    std::mt19937 rng(7);
    Bytes b(n);
    for (auto& c : b) c = "coin dice finger\n"[rng() % 17];
    return b;
}

// Sets only the output cap; the other options keep their defaults.
LzmaAloneDecoder::Options Cap(uint64_t maxOutput) {
    LzmaAloneDecoder::Options o;
    o.maxOutput = maxOutput;
    return o;
}

// Sets only the exact unpacked size the caller counts on, which is checked against both stated and
// unknown lengths.
LzmaAloneDecoder::Options Expect(uint64_t size) {
    LzmaAloneDecoder::Options o;
    o.expectedSize = size;
    return o;
}

// Keeps the output next to the verdict, so a test can compare bytes, error text and the source of
// a failure after one run.
struct Decoded {
    bool ok = false;
    std::string error;
    Bytes out;
    bool sinkFailed = false;
};

// Feeds `in` in pieces of `piece` bytes (0: all at once).
Decoded Decode(const Bytes& in, LzmaAloneDecoder::Options options = {}, size_t piece = 0) {
    Decoded d;
    LzmaAloneDecoder decoder(
        [&d](std::span<const uint8_t> b, std::string&) {
            d.out.insert(d.out.end(), b.begin(), b.end());
            return true;
        },
        options);
    const size_t step = piece ? piece : std::max<size_t>(in.size(), 1);
    d.ok = true;
    // Stops at the first refused piece, so the error text is the one from that piece.
    for (size_t at = 0; d.ok && at < in.size(); at += step)
        d.ok = decoder.Feed(std::span<const uint8_t>(in).subspan(at, std::min(step, in.size() - at)), d.error);
    // Finish runs only if each Feed succeeded; it catches input that ends too early, which no
    // single piece can reveal.
    d.ok = d.ok && decoder.Finish(d.error);
    d.sinkFailed = decoder.SinkFailed();
    return d;
}

}  // namespace

TEST(LzmaAloneDecoder, ReadsTheEndMarkerFormThatXzWrites) {
    const Bytes raw = Sample(300000);
    bool byXz = false;
    const Bytes packed = velto_test::EndMarkerLzma(raw, &byXz);
    ASSERT_GT(packed.size(), 13u);
    // The unknown length is what makes this form.
    EXPECT_EQ(Bytes(packed.begin() + 5, packed.begin() + 13), Bytes(8, 0xFF)) << (byXz ? "xz" : "liblzma");
    // Single-byte pieces split the header and the coded data at each possible point, and 4093
    // gives cuts that fall at uneven places.
    for (size_t piece : {size_t(0), size_t(1), size_t(4093)}) {
        SCOPED_TRACE(piece);
        const Decoded d = Decode(packed, {}, piece);
        EXPECT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.out, raw);
    }
    // And through every LZMAUtility form.
    auto back = LZMAUtility::DecompressToStream(packed, packed.size(), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, raw);
}

TEST(LzmaAloneDecoder, TheLengthFormStillReadsInAnyPieces) {
    const Bytes raw = Sample(100000);
    const Bytes packed = *LZMAUtility::CompressToStream(raw);
    // 13 is the header's length, so the first piece ends exactly where the coded data begins.
    for (size_t piece : {size_t(0), size_t(1), size_t(13), size_t(777)}) {
        const Decoded d = Decode(packed, {}, piece);
        EXPECT_TRUE(d.ok) << piece << ": " << d.error;
        EXPECT_EQ(d.out, raw);
    }
}

TEST(LzmaAloneDecoder, OneRuleSetForCapsExpectedSizesAndEnds) {
    const Bytes raw = Sample(50000);
    const Bytes marked = velto_test::EndMarkerLzmaByLiblzma(raw);
    const Bytes sized = *LZMAUtility::CompressToStream(raw);
    // One extra byte after a complete stream, which must be refused and not ignored.
    Bytes trailing = sized;
    trailing.push_back(0);
    Bytes unmarked = sized;  // the length form, its length made unknown: no marker ends it
    for (int i = 5; i < 13; ++i) unmarked[i] = 0xFF;
    // The input is held by reference, so the vectors above must outlive the table.
    struct Case {
        const char* name;
        const Bytes& in;
        LzmaAloneDecoder::Options options;
        const char* error;  // nullptr: decodes
    };
    // The raw data is 50,000 bytes and the cap is inclusive, so Cap(50000) passes. With an unknown
    // length the expected size also works as a cap: 49,999 fails as soon as output exceeds it,
    // while 50,001 can fail only at the end. A stated length can be compared straight from the
    // header.
    const Case cases[] = {
        {"unknown length past the cap", marked, Cap(40000), "cap"},
        {"unknown length within the cap", marked, Cap(50000), nullptr},
        {"unknown length, the expected size", marked, Expect(50000), nullptr},
        {"unknown length, more than expected", marked, Expect(49999), "cap"},
        {"unknown length, less than expected", marked, Expect(50001), "unpacked 50000 of 50001"},
        {"stated length, not the expected one", sized, Expect(50001), "declares 50000 bytes"},
        {"stated length over the cap", sized, Cap(49999), "over the cap"},
        {"bytes after the end", trailing, {}, "bytes follow"},
        {"unknown length without an end marker", unmarked, {}, "end marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.in, c.options);
        if (!c.error) {
            EXPECT_TRUE(d.ok) << d.error;
            EXPECT_EQ(d.out, raw);
        } else {
            EXPECT_FALSE(d.ok);
            EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
            // Broken input must not be blamed on the sink, so that callers can tell bad data from
            // a failed write.
            EXPECT_FALSE(d.sinkFailed);
        }
    }
}

TEST(LzmaAloneDecoder, ASinkThatRefusesStopsTheDecodeAsItsFailure) {
    // 600,000 bytes are enough for output to reach the sink during Feed, before Finish is called.
    const Bytes packed = *LZMAUtility::CompressToStream(Sample(600000));
    LzmaAloneDecoder decoder([](std::span<const uint8_t>, std::string& why) {
        why = "disk full";
        return false;
    });
    std::string error;
    EXPECT_FALSE(decoder.Feed(packed, error));
    EXPECT_EQ(error, "disk full");
    EXPECT_TRUE(decoder.SinkFailed());
    // Later calls keep the first reason.
    EXPECT_FALSE(decoder.Finish(error));
    EXPECT_EQ(error, "disk full");
}

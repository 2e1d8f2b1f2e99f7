/*
 * Feeds a ContentUnpacker the calls of a download, Begin, Write and Finish, and checks what ends
 * up at the target path. After a good unpack the test calls Sync and then Install before it looks
 * for the new bytes there. Refused content has to give an error that is not a storage error, and
 * after Abort the target still holds its old bytes with no staging file left.
 */
#include "host/update/ContentUnpacker.h"

#include <gtest/gtest.h>

#include "ContentFiles.h"
#include "TempDir.h"
#include "engine/http/Http.h"
#include "support/EndMarkerLzma.h"

using namespace velto_test;
using VeltoEngine::ContentUnpacker;

namespace {

struct Unpacked {
    bool ok = false;
    bool storageError = false;
    std::string error;
};

// The download's calls, without a network: the body in pieces of 1000 bytes.
Unpacked Unpack(ContentUnpacker& unpacker, const std::string& body) {
    Unpacked u;
    engine::HttpResponse head;
    u.ok = unpacker.Begin(head, u.error);
    // A failed Begin or Write leaves ok false, which ends the loop and also skips Finish. The last
    // piece is shorter when the body is no multiple of 1000, since substr stops at the end.
    for (size_t at = 0; u.ok && at < body.size(); at += 1000) {
        const std::string piece = body.substr(at, 1000);
        u.ok = unpacker.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()),
                              u.error);
    }
    u.ok = u.ok && unpacker.Finish(u.error);
    u.storageError = unpacker.StorageError();
    return u;
}

}  // namespace

// The end-marker form (`xz --format=lzma`) installs like the length form, its
// output held to the manifest entry's size and digest.
TEST(ContentUnpackerTest, TheEndMarkerFormIsHeldToTheEntrysSizeAndDigest) {
    TempDir dir;
    const std::string raw = SampleContent(120000, 3);
    const std::vector<uint8_t> marked = EndMarkerLzma(ToBytes(raw));
    const std::string packed = ToString(marked);
    auto shorter = EntryFor(raw);
    // The entry now allows 119999 bytes for a content of 120000. The end-marker form states no
    // length in its header, so the excess shows only while unpacking, hence the cap in the
    // expected error.
    shorter.size -= 1;
    auto otherDigest = EntryFor(raw);
    // One flipped bit with the size left right, so only the digest can refuse this entry.
    otherDigest.md5[0] ^= 1;
    struct Case {
        const char* name;
        VeltoEngine::AbFileVersionData entry;
        const char* error;  // nullptr: installs
    };
    for (const Case& c : {Case{"matching entry", EntryFor(raw), nullptr}, Case{"entry one byte shorter", shorter, "cap"},
                          Case{"other digest", otherDigest, "MD5"}}) {
        SCOPED_TRACE(c.name);
        const auto target = dir / "content/f.xab";
        TempDir::Write(target, "old content");
        ContentUnpacker unpacker(target, c.entry);
        const Unpacked u = Unpack(unpacker, packed);
        EXPECT_FALSE(u.storageError);
        if (!c.error) {
            ASSERT_TRUE(u.ok) << u.error;
            std::string error;
            ASSERT_TRUE(unpacker.Sync(error)) << error;
            ASSERT_TRUE(unpacker.Install(error)) << error;
            EXPECT_EQ(TempDir::Read(target), raw);
        } else {
            EXPECT_FALSE(u.ok);
            EXPECT_NE(u.error.find(c.error), std::string::npos) << u.error;
            unpacker.Abort();
            EXPECT_EQ(TempDir::Read(target), "old content");
            EXPECT_FALSE(std::filesystem::exists(ContentUnpacker::StagingPathFor(target)));
        }
    }
}

TEST(ContentUnpackerTest, AStatedLengthOtherThanTheEntrysIsRefusedAtTheHeader) {
    TempDir dir;
    const std::string raw = SampleContent(5000);
    auto entry = EntryFor(raw);
    entry.size += 10;
    ContentUnpacker unpacker(dir / "f.xab", entry);
    const Unpacked u = Unpack(unpacker, Lzma(raw));
    EXPECT_FALSE(u.ok);
    EXPECT_FALSE(u.storageError);
    EXPECT_NE(u.error.find("container declares 5000 bytes, the manifest 5010"), std::string::npos) << u.error;
    // Refused with 5000 against 5010 before a single byte was unpacked.
    EXPECT_EQ(unpacker.Produced(), 0u);
}

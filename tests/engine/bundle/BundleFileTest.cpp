/*
 * Checks the bundle file format below the asset layer: writing entries, parsing the index, and
 * reading single payloads. ParseBundleIndex runs first and fills the entries, whose offsets
 * ReadBundlePayload then uses on the same bytes. Damage to the header or index refuses the whole
 * file, while a damaged payload fails only when that entry is read.
 */
#include "engine/bundle/BundleFile.h"

#include <gtest/gtest.h>

namespace {

using engine::AssetKind;

std::string TwoEntryBundle() {
    engine::BundleWriter w;
    EXPECT_TRUE(w.Add("assets/a.txt", AssetKind::Text, "alpha"));
    // The payload starts with a zero byte, so it also shows that lengths are stored and not found
    // by a terminator.
    EXPECT_TRUE(w.Add("assets/b.bytes", AssetKind::Data, std::string("\0\1\2", 3), "ScriptAsset"));
    return w.Serialize();
}

TEST(BundleFileTest, IndexAndPayloadsRoundTrip) {
    const std::string file = TwoEntryBundle();
    std::vector<engine::BundleEntry> entries;
    std::string error;
    ASSERT_TRUE(engine::ParseBundleIndex(file, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "assets/a.txt");
    EXPECT_EQ(entries[1].kind, AssetKind::Data);
    EXPECT_EQ(entries[1].typeName, "ScriptAsset");
    std::string_view payload;
    ASSERT_TRUE(engine::ReadBundlePayload(file, entries[0], payload, &error)) << error;
    EXPECT_EQ(payload, "alpha");
    ASSERT_TRUE(engine::ReadBundlePayload(file, entries[1], payload, &error));
    EXPECT_EQ(payload, std::string_view("\0\1\2", 3));
}

TEST(BundleFileTest, WriterRefusesBadAndDuplicateNames) {
    engine::BundleWriter w;
    EXPECT_TRUE(w.Add("x", AssetKind::Texture, "t"));
    // Uniqueness covers name and kind together, which lets a picture's texture and sprite share a
    // name.
    EXPECT_TRUE(w.Add("x", AssetKind::Sprite, "s"));  // same name, other kind
    EXPECT_FALSE(w.Add("x", AssetKind::Texture, "again"));
    EXPECT_FALSE(w.Add("", AssetKind::Text, "t"));
    EXPECT_FALSE(w.Add(std::string("a\0b", 3), AssetKind::Text, "t"));
    EXPECT_FALSE(w.Add(std::string(2000, 'n'), AssetKind::Text, "t"));
    // The four refused calls must leave nothing behind.
    EXPECT_EQ(w.size(), 2u);
}

TEST(BundleFileTest, EveryTruncationIsRefused) {
    const std::string file = TwoEntryBundle();
    // The longest prefix lacks just the final byte, so the parser must also compare the payload
    // ranges with the file size. Entries must be empty after each failure, so a caller never sees
    // half an index.
    for (size_t n = 0; n < file.size(); ++n) {
        std::vector<engine::BundleEntry> entries;
        std::string error;
        EXPECT_FALSE(engine::ParseBundleIndex(std::string_view(file).substr(0, n), entries, &error)) << n;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(entries.empty());
    }
}

TEST(BundleFileTest, DamagedHeaderOrIndexIsRefused) {
    const std::string good = TwoEntryBundle();
    struct Case {
        const char* what;
        size_t offset;
        char value;
    };
    // The offsets are tied to the file layout, and each value must differ from the byte the good
    // file has there; otherwise a case changes nothing and parses.
    const Case cases[] = {
        {"magic", 0, 'Q'},
        {"version", 4, 9},
        {"flags", 6, 1},
        {"entry count", 8, 100},
        {"index size", 12, static_cast<char>(0xff)},
        {"index byte", 25, 'z'},
    };
    for (auto& c : cases) {
        std::string bad = good;
        bad[c.offset] = c.value;
        std::vector<engine::BundleEntry> entries;
        std::string error;
        EXPECT_FALSE(engine::ParseBundleIndex(bad, entries, &error)) << c.what;
    }
}

TEST(BundleFileTest, CorruptPayloadFailsOnlyThatEntry) {
    std::string file = TwoEntryBundle();
    std::vector<engine::BundleEntry> entries;
    ASSERT_TRUE(engine::ParseBundleIndex(file, entries));
    // Turns "alpha" into "Alpha": same length, still plain text, so only a check of the content
    // can notice it.
    file[entries[0].offset] ^= 0x20;
    std::string_view payload;
    std::string error;
    EXPECT_FALSE(engine::ReadBundlePayload(file, entries[0], payload, &error));
    EXPECT_NE(error.find("corrupt"), std::string::npos);
    EXPECT_TRUE(engine::ReadBundlePayload(file, entries[1], payload, &error));
}

}  // namespace

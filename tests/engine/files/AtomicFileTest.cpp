/*
 * Checks that a write replaces its target as a whole or not at all: a successful one leaves the
 * new bytes, a failed or abandoned one leaves the old bytes. The number of entries in the target's
 * folder tells whether a temporary stayed behind, since it must be 1, the target alone.
 */
#include "engine/files/AtomicFile.h"

#include <gtest/gtest.h>

#include "TempDir.h"

using velto_test::TempDir;

namespace {
size_t CountFiles(const std::filesystem::path& dir) {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) { (void)e; ++n; }
    return n;
}
}  // namespace

TEST(AtomicFile, ReplacesContentAndCreatesFolders) {
    TempDir dir;
    auto target = dir / "a/b/settings.xml";
    ASSERT_TRUE(engine::WriteFileAtomic(target, std::string_view("one")));
    ASSERT_TRUE(engine::WriteFileAtomic(target, std::string_view("two")));
    EXPECT_EQ(TempDir::Read(target), "two");
    EXPECT_EQ(CountFiles(target.parent_path()), 1u);  // no temporary left behind
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileIntact) {
    TempDir dir;
    auto target = dir / "Config.xml";
    TempDir::Write(target, "old content");
    // The hook picks the write by its final path, not by the temporary's. It holds target by
    // reference and is set globally, so it must be cleared before this test returns.
    engine::SetWriteFaultHook([&](const std::filesystem::path& p) { return p == target; });
    std::string error;
    EXPECT_FALSE(engine::WriteFileAtomic(target, std::string_view("new content"), &error));
    engine::SetWriteFaultHook(nullptr);
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(TempDir::Read(target), "old content");
    EXPECT_EQ(CountFiles(dir.path()), 1u);
}

TEST(AtomicFile, AbandonedStreamingWriterRemovesItsTemporary) {
    TempDir dir;
    auto target = dir / "big.bin";
    TempDir::Write(target, "keep");
    {
        // The block ends the writer's life before the checks below. Its 65536 bytes went to the
        // temporary path, which the destructor has to remove.
        engine::AtomicFileWriter w(target);
        ASSERT_TRUE(w.ok());
        std::string chunk(1 << 16, 'x');
        ASSERT_TRUE(w.Write(chunk.data(), chunk.size()));
        EXPECT_TRUE(std::filesystem::exists(w.tempPath()));
    }
    EXPECT_EQ(TempDir::Read(target), "keep");
    EXPECT_EQ(CountFiles(dir.path()), 1u);
}

TEST(AtomicFile, UnwritableFolderIsReported) {
    TempDir dir;
    TempDir::Write(dir / "file", "x");
    std::string error;
    // A regular file stands where the folder should be.
    EXPECT_FALSE(engine::WriteFileAtomic(dir / "file/child", std::string_view("y"), &error));
    EXPECT_FALSE(error.empty());
}

// The roll-back bookkeeping on a real data folder: what an update keeps,
// how boots are counted, what a roll-back puts back, and a roll-back that
// fails at each of its steps finishing at the next start.
#include "host/update/ContentRollback.h"

#include <gtest/gtest.h>

#include "ContentFiles.h"
#include "FileFaults.h"
#include "TempDir.h"
#include "engine/core/Log.h"

using VeltoEngine::AbFileVersionData;
using VeltoEngine::AbVersion;
using VeltoEngine::ContentRollback;
using velto_test::TempDir;
namespace fs = std::filesystem;

namespace {

AbFileVersionData Entry(const std::string& bytes, uint8_t downloaded) {
    AbFileVersionData e = velto_test::EntryFor(bytes);
    e.downloaded = downloaded;
    return e;
}

// A device on version 1 (a.xab and c.xab downloaded, b.xab from the
// package) that took version 2: a.xab and b.xab changed, d/new.xab added,
// c.xab the same.
class RollbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        old.ResourceVersion = 1;
        old.fileMD5DataList.Add("a.xab", Entry("a1", 1));
        old.fileMD5DataList.Add("b.xab", Entry("b1", 0));
        old.fileMD5DataList.Add("c.xab", Entry("c1", 1));
        TempDir::Write(data / "a.xab", "a1");
        TempDir::Write(data / "c.xab", "c1");
        ASSERT_TRUE(old.Flush((data / "velto.bytes").string()));
    }
    void TakeVersion2() {
        std::string error;
        ASSERT_TRUE(rb.BeginUpdate(old, 2, &error)) << error;
        AbVersion next = old;
        next.ResourceVersion = 2;
        for (const auto& [key, bytes] : std::map<std::string, std::string>{
                 {"a.xab", "a2"}, {"b.xab", "b2"}, {"d/new.xab", "n2"}}) {
            ASSERT_TRUE(rb.KeepOldCopy(key, &error)) << error;
            TempDir::Write(data / key, bytes);
            next.fileMD5DataList.Set(key, Entry(bytes, 1));
        }
        ASSERT_TRUE(next.Flush((data / "velto.bytes").string()));
    }
    void ExpectVersion1() {
        EXPECT_EQ(TempDir::Read(data / "a.xab"), "a1");
        EXPECT_FALSE(fs::exists(data / "b.xab"));  // the package's copy reads again
        EXPECT_EQ(TempDir::Read(data / "c.xab"), "c1");
        EXPECT_FALSE(fs::exists(data / "d/new.xab"));
        EXPECT_EQ(TempDir::Read(data / "velto.bytes"), ToString(*old.ToBytes()));
        EXPECT_FALSE(fs::exists(data / ContentRollback::kFolder));
        EXPECT_FALSE(fs::exists(data / ContentRollback::kMarkerFile));
        EXPECT_EQ(rb.RefusedVersion(), 2u);
        EXPECT_FALSE(rb.HasNewContent());
    }
    static std::string ToString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

    TempDir dir;
    fs::path data = dir / "data";
    ContentRollback rb{data};
    AbVersion old;
    engine::ScopedLogCapture log;
};

}  // namespace

TEST_F(RollbackTest, AnUpdateMovesTheOldCopiesAsideAndKeepsTheFirst) {
    TakeVersion2();
    EXPECT_TRUE(rb.HasNewContent());
    EXPECT_EQ(TempDir::Read(data / ".velto-rollback/files/a.xab"), "a1");
    EXPECT_FALSE(fs::exists(data / ".velto-rollback/files/b.xab"));  // nothing of it was in the data folder
    EXPECT_EQ(rb.Load().pending, 2u);
    // Version 3 before 2 booted: the copies of version 1 stay.
    std::string error;
    AbVersion v2(data / "velto.bytes");
    ASSERT_TRUE(rb.BeginUpdate(v2, 3, &error)) << error;
    ASSERT_TRUE(rb.KeepOldCopy("a.xab", &error));
    TempDir::Write(data / "a.xab", "a3");
    EXPECT_EQ(TempDir::Read(data / ".velto-rollback/files/a.xab"), "a1");
    EXPECT_EQ(TempDir::Read(data / ".velto-rollback/velto.bytes"), ToString(*old.ToBytes()));
    EXPECT_EQ(rb.Load().pending, 3u);
}

TEST_F(RollbackTest, AGoodBootRemovesTheCopies) {
    TakeVersion2();
    rb.BootStarting();
    EXPECT_TRUE(fs::exists(data / ContentRollback::kMarkerFile));
    rb.Booted();
    EXPECT_FALSE(fs::exists(data / ContentRollback::kFolder));
    EXPECT_FALSE(fs::exists(data / ContentRollback::kMarkerFile));
    EXPECT_EQ(TempDir::Read(data / "a.xab"), "a2");
    EXPECT_FALSE(rb.AtStartUp());
    EXPECT_EQ(rb.RefusedVersion(), 0u);
}

// Failed boots, however they end, count; the second rolls back at the next
// start. A start that never reached the preload is no boot.
TEST_F(RollbackTest, TheSecondFailedBootRollsBackAtTheNextStart) {
    struct Case {
        const char* name;
        bool firstDied, secondDied;
    };
    for (const Case c : {Case{"two Lua errors", false, false}, Case{"two kills", true, true},
                         Case{"a kill, then an error", true, false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        fs::remove_all(data / ContentRollback::kFolder);
        fs::remove(data / ContentRollback::kStateFile);
        TakeVersion2();
        EXPECT_FALSE(rb.AtStartUp());  // quit at the size prompt: no marker, nothing counted
        const bool died[] = {c.firstDied, c.secondDied};
        for (int boot = 0; boot < 2; ++boot) {
            rb.BootStarting();
            if (!died[boot]) rb.BootFailed("Main raised");
            EXPECT_EQ(rb.AtStartUp(), boot == 1) << "after boot " << boot + 1;
        }
        ExpectVersion1();
        // Nothing more happens at the start after.
        EXPECT_FALSE(rb.AtStartUp());
        EXPECT_EQ(TempDir::Read(data / "a.xab"), "a1");
    }
}

// A roll-back that stops at any step that writes or renames (the disk full
// there) finishes at the next start.
TEST_F(RollbackTest, ARollBackStoppedAtAnyStepFinishesAtTheNextStart) {
    using engine::FileStep;
    const velto_test::FileFaultRule steps[] = {
        {FileStep::Write, "restore", 1},   {FileStep::Rename, "restore", 1}, {FileStep::Rename, "a.xab", 1},
        {FileStep::Write, "velto.bytes", 1}, {FileStep::Rename, "velto.bytes", 1},
        {FileStep::Write, ".velto-boot", 1}, {FileStep::Rename, ".velto-boot", 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.suffix + " step " + std::to_string(int(step.step)));
        fs::remove_all(data);
        SetUp();
        TakeVersion2();
        rb.BootStarting();
        rb.BootFailed("Main raised");
        rb.BootStarting();
        rb.BootFailed("Main raised");
        {
            velto_test::FullDisk full(step);
            EXPECT_FALSE(rb.AtStartUp());
            EXPECT_TRUE(full.full());
        }
        EXPECT_TRUE(rb.AtStartUp());
        ExpectVersion1();
    }
}

TEST(RollbackNames, TheHostsOwnNamesAreNoContentKeys) {
    for (const char* key : {"velto.bytes", ".velto-rollback", ".velto-rollback/files/a.xab", ".velto-boot", ".velto-x"})
        EXPECT_TRUE(ContentRollback::IsReservedKey(key)) << key;
    for (const char* key : {"data.xab", "dir/.velto-rollback", ".veltoX", "a/velto.bytes"})
        EXPECT_FALSE(ContentRollback::IsReservedKey(key)) << key;
}

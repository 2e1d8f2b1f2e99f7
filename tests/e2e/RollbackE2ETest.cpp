// Roll-back end to end: a real `velto run` against nginx, booting a server
// set whose Main raises (or that is killed while it boots) until the device
// puts the last content that booted back; and a roll-back killed at each of
// its steps, finished by the next start.
#include <gtest/gtest.h>

#include <signal.h>

#include "ChildProcess.h"
#include "NginxServer.h"
#include "engine/core/Log.h"
#include "engine/files/PackageZip.h"
#include "host/script/LuaScripts.h"
#include "host/update/AbVersion.h"
#include "host/update/DeviceState.h"
#include "host/update/UpdateServer.h"

using namespace velto_test;
using VeltoEngine::AbVersion;
namespace fs = std::filesystem;

namespace {

std::string Scripts(const std::string& main) { return ScriptsBundle({{"Lua/GameLogic/Main.lua", main}}); }

// v1 in the package, v2 a good server set the device took, v3 a set whose
// Main raises (adding a file), v4 the fix.
ContentSet Set(uint32_t version, bool raises = false) {
    ContentSet s;
    s.resourceVersion = version;
    s.files["data.xab"] = SampleContent(30000, 1);
    s.files["ui/main.xab"] = SampleContent(60000, version);
    s.files["scripts.xab"] = Scripts(raises ? "function Main() error('bad release') end"
                                            : "function Main() end -- v" + std::to_string(version));
    if (version >= 3) s.files["videos/new.bytes"] = SampleContent(20000, 100 + version);
    return s;
}

void WritePackage(const fs::path& zip, const ContentSet& set) {
    std::vector<engine::ZipEntry> entries;
    for (const auto& [name, bytes] : PackageAssets(set)) entries.push_back({"assets/" + name, bytes});
    std::string error;
    ASSERT_TRUE(engine::WriteZipArchive(zip, entries, &error)) << error;
}

uint32_t LocalVersion(const fs::path& data) {
    engine::ScopedLogCapture quiet;
    return AbVersion(data / "velto.bytes").ResourceVersion;
}

struct Outcome {
    bool exited = false;
    int code = -1;
    bool killed = false;
    std::string log;
};

class RollbackE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePackage(zip, Set(1));
        fs::create_directories(root);
        nginx = std::make_unique<NginxServer>(root, dir / "nginx");
        ASSERT_TRUE(nginx->ready()) << nginx->ErrorLog();
        PublishTree(root, Set(2), nginx->Url());
    }
    // The device takes version 2 and boots it.
    void OnVersion2(const fs::path& data) {
        const Outcome o = Start(data);
        ASSERT_EQ(o.code, 0) << o.log;
        ASSERT_EQ(LocalVersion(data), 2u);
        ASSERT_FALSE(fs::exists(data / ".velto-rollback")) << o.log;
    }
    // One start of the device; `killAt` runs it under the fault runner.
    Outcome Start(const fs::path& data, const std::string& killAt = {}) {
        std::vector<std::string> argv = {std::string(VELTO_BINARY_DIR) + "/velto", "run", "--package", zip.string(),
                                         "--data", data.string(), "--server", nginx->Url(), "--yes", "--seconds", "1"};
        if (!killAt.empty()) {
            argv[0] = killAt;
            argv.insert(argv.begin(), VELTO_FAULT_RUN);
        }
        const fs::path log = dir / ("run" + std::to_string(++runs) + ".log");
        Outcome o;
        ChildProcess run(argv, log.string());
        if (!run.Started() || !run.WaitFor(std::chrono::seconds(60))) return o;
        const int status = run.Wait();
        o.exited = WIFEXITED(status);
        o.code = o.exited ? WEXITSTATUS(status) : -1;
        o.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        o.log = TempDir::Read(log);
        return o;
    }
    // The device holds version 2 again: its files and manifest, not the
    // file version 3 added, nothing of the roll-back left.
    void ExpectBackOnVersion2(const fs::path& data) {
        EXPECT_EQ(LocalVersion(data), 2u);
        for (const char* key : {"ui/main.xab", "scripts.xab"})
            EXPECT_EQ(TempDir::Read(data / key), Set(2).files.at(key)) << key;
        EXPECT_FALSE(fs::exists(data / "videos/new.bytes"));
        EXPECT_FALSE(fs::exists(data / ".velto-rollback"));
        EXPECT_FALSE(fs::exists(data / ".velto-booting"));
        for (const auto& p : ContentProblems(data, zip)) ADD_FAILURE() << p;
        for (const auto& f : Leftovers(data)) ADD_FAILURE() << "left behind: " << f;
    }

    TempDir dir;
    fs::path zip = dir / "app.zip";
    fs::path root = dir / "root";
    std::unique_ptr<NginxServer> nginx;
    int runs = 0;
};

}  // namespace

// A set whose Main raises: two failed boots, then the start after puts
// version 2 back and boots it; version 3 is not taken again; a fixed
// version 4 is taken, and its good boot removes the roll-back copies.
TEST_F(RollbackE2ETest, ASetWhoseMainRaisesIsRolledBackAndAFixedSetIsTaken) {
    const fs::path data = dir / "data";
    OnVersion2(data);
    PublishTree(root, Set(3, true), nginx->Url());
    for (int boot = 1; boot <= 2; ++boot) {
        SCOPED_TRACE("failed boot " + std::to_string(boot));
        const Outcome o = Start(data);
        EXPECT_EQ(o.code, 1) << o.log;
        EXPECT_NE(o.log.find("bad release"), std::string::npos) << o.log;
        EXPECT_EQ(LocalVersion(data), 3u);
        EXPECT_TRUE(fs::exists(data / ".velto-rollback/velto.bytes"));
    }
    Outcome o = Start(data);
    EXPECT_EQ(o.code, 0) << o.log;
    EXPECT_NE(o.log.find("rolled back from content version 3"), std::string::npos) << o.log;
    ExpectBackOnVersion2(data);

    o = Start(data);
    EXPECT_EQ(o.code, 0) << o.log;
    EXPECT_NE(o.log.find("not taken again"), std::string::npos) << o.log;
    EXPECT_EQ(LocalVersion(data), 2u);
    EXPECT_EQ(nginx->Served("/3/scripts.xab"), 1u);  // fetched once, for the first boot

    PublishTree(root, Set(4), nginx->Url());
    o = Start(data);
    EXPECT_EQ(o.code, 0) << o.log;
    EXPECT_EQ(LocalVersion(data), 4u);
    EXPECT_EQ(TempDir::Read(data / "scripts.xab"), Set(4).files.at("scripts.xab"));
    EXPECT_FALSE(fs::exists(data / ".velto-rollback")) << "a good boot removes the copies";
    EXPECT_NE(o.log.find("booted; its roll-back copies are removed"), std::string::npos) << o.log;
}

// Killed while the new content boots (the marker just set), twice: the
// third start rolls back and boots version 2.
TEST_F(RollbackE2ETest, TwoKillsDuringTheFirstBootsRollBackToo) {
    const fs::path data = dir / "data";
    OnVersion2(data);
    PublishTree(root, Set(3), nginx->Url());  // a set that would boot
    for (int boot = 1; boot <= 2; ++boot) {
        const Outcome o = Start(data, "renamed:.velto-booting:1");
        ASSERT_TRUE(o.killed) << o.log;
        EXPECT_EQ(LocalVersion(data), 3u);
    }
    const Outcome o = Start(data);
    EXPECT_EQ(o.code, 0) << o.log;
    EXPECT_NE(o.log.find("rolled back from content version 3"), std::string::npos) << o.log;
    ExpectBackOnVersion2(data);
}

// A roll-back killed at each of its steps: the journal written, a file put
// back, the manifest put back, the refusal recorded. The next start
// finishes it and boots version 2.
TEST_F(RollbackE2ETest, ARollBackKilledAtAnyStepFinishesAtTheNextStart) {
    const fs::path ready = dir / "ready";
    OnVersion2(ready);
    PublishTree(root, Set(3, true), nginx->Url());
    for (int boot = 1; boot <= 2; ++boot) ASSERT_EQ(Start(ready).code, 1);
    const char* steps[] = {"renamed:restore:1", "renamed:main.xab:1", "rename:velto.bytes:1", "renamed:.velto-boot:1"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        const fs::path data = dir / "data";
        fs::remove_all(data);
        fs::copy(ready, data, fs::copy_options::recursive);
        const Outcome killed = Start(data, step);
        ASSERT_TRUE(killed.killed) << killed.log;
        const Outcome o = Start(data);
        EXPECT_EQ(o.code, 0) << o.log;
        ExpectBackOnVersion2(data);
        // Version 3 stays refused: an update of it would keep a manifest for
        // a roll-back, where the fault runner kills the start.
        EXPECT_EQ(Start(data, "renamed:.velto-rollback/velto.bytes:1").code, 0) << "version 3 taken again";
    }
}

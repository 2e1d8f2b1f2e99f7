// The update end to end against the servers real deployments use: nginx
// from the distribution (plain and https with a certificate made here) and
// the embedded `velto serve`, and a real `velto run` killed mid-update.
#include <gtest/gtest.h>

#include <set>

#include "ChildProcess.h"
#include "NginxServer.h"
#include "host/update/DeviceState.h"
#include "engine/files/PackageZip.h"
#include "engine/http/HttpSettings.h"
#include "host/update/AbVersion.h"
#include "host/update/ContentUnpacker.h"
#include "host/update/MD5Hasher.h"
#include "host/update/UpdateBootFixture.h"
#include "tools/server/StaticServer.h"

using namespace velto_test;
using VeltoEngine::AbVersion;
using VeltoEngine::ConstTable;

namespace {

ContentSet Version(uint32_t version, int files, size_t size) {
    ContentSet s;
    s.resourceVersion = version;
    for (int i = 0; i < files; ++i)
        s.files["bundles/b" + std::to_string(i) + ".xab"] = SampleContent(size, version * 1000 + i);
    s.files["data.xab"] = SampleContent(size, version * 1000 + 999);
    return s;
}

// Every entry the manifest says came from the server is on disk as recorded.
void ExpectConsistent(const std::filesystem::path& data, const AbVersion& m) {
    for (const auto& [key, entry] : m.fileMD5DataList) {
        if (!entry.downloaded) continue;
        uint64_t size = 0;
        auto digest = VeltoEngine::MD5Hasher::OfFile(data / key, &size);
        ASSERT_TRUE(digest) << key << " is recorded but not on disk";
        EXPECT_EQ(size, entry.size) << key;
        EXPECT_TRUE(std::equal(digest->begin(), digest->end(), entry.md5.begin())) << key;
    }
}

bool RunShell(const std::string& command) { return std::system(command.c_str()) == 0; }

enum class ServerKind { Nginx, VeltoServe };

class ServedUpdateTest : public UpdateBootTest, public ::testing::WithParamInterface<ServerKind> {
protected:
    TempDir e2e;
};

}  // namespace

// An old package meets a newer set on a real static server.
TEST_P(ServedUpdateTest, AnOldPackageUpdatesFromARealServer) {
    const auto root = e2e.path() / "root";
    std::filesystem::create_directories(root);
    std::unique_ptr<NginxServer> nginx;
    std::unique_ptr<tools::StaticServer> serve;
    std::string url;
    if (GetParam() == ServerKind::Nginx) {
        nginx = std::make_unique<NginxServer>(root, e2e.path() / "work");
        ASSERT_TRUE(nginx->ready()) << nginx->ErrorLog();
        url = nginx->Url();
    } else {
        serve = std::make_unique<tools::StaticServer>(root);
        std::string error;
        ASSERT_TRUE(serve->Start(0, &error)) << error;
        url = serve->url();
    }
    const ContentSet next = Version(2, 12, 120000);
    SetUpDevice(Version(1, 12, 120000));
    PublishTree(root, next, url);
    ConstTable::serverUrls = url;
    Boot();
    ASSERT_TRUE(BootThrough());
    EXPECT_EQ(dialogs->Count(Initialize::kDownloadSize), 1u);
    for (const auto& [key, bytes] : next.files) EXPECT_EQ(TempDir::Read(Data(key)), bytes) << key;
    const AbVersion local = LocalManifest();
    EXPECT_EQ(local.ResourceVersion, 2u);
    ExpectConsistent(fx->storage.data(), local);
    if (nginx) {
        EXPECT_EQ(nginx->Served("/2/data.xab"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServedUpdateTest, ::testing::Values(ServerKind::Nginx, ServerKind::VeltoServe),
                         [](const auto& info) { return info.param == ServerKind::Nginx ? "nginx" : "veltoServe"; });

// https with a certificate authority made for this test: refused without
// it (verification is never off), updated with it as the CA file.
TEST_F(UpdateBootTest, HttpsAgainstNginxWithItsOwnCertificate) {
    TempDir e2e;
    const auto tls = e2e.path() / "tls";
    std::filesystem::create_directories(tls);
    const std::string dir = tls.string();
    ASSERT_TRUE(RunShell("cd '" + dir + "' && "
                         "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                         "-subj '/CN=velto test CA' -keyout ca.key -out ca.pem >/dev/null 2>&1 && "
                         "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                         "-subj '/CN=127.0.0.1' -keyout server.key -out server.csr >/dev/null 2>&1 && "
                         "printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext && "
                         "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
                         "-extfile san.ext -out server.pem >/dev/null 2>&1"));
    const auto root = e2e.path() / "root";
    std::filesystem::create_directories(root);
    NginxServer nginx(root, e2e.path() / "work", {.cert = dir + "/server.pem", .key = dir + "/server.key"});
    ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();
    ASSERT_EQ(nginx.Url().rfind("https://", 0), 0u);
    const ContentSet next = Version(2, 3, 50000);
    PublishTree(root, next, nginx.Url());

    SetUpDevice(Version(1, 3, 50000));
    ConstTable::serverUrls = nginx.Url();
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    // A certificate that fails verification: no retry can cure it, so the
    // start-up ends with the server-refused dialog instead of retrying.
    EXPECT_EQ(dialogs->LastMode(), Initialize::kServerRefused);
    EXPECT_EQ(nginx.Served("serverlist.json"), 0u);

    GameManager::Instance()->Terminate();
    fx.reset();
    dialogs = std::make_shared<RecordingDialogs>();
    const engine::HttpSettings saved = engine::GetHttpSettings();
    engine::HttpSettings withCa = saved;
    withCa.caFile = dir + "/ca.pem";
    engine::SetHttpSettings(withCa);
    SetUpDevice(Version(1, 3, 50000));
    ConstTable::serverUrls = nginx.Url();
    Boot();
    const bool booted = BootThrough();
    engine::SetHttpSettings(saved);
    ASSERT_TRUE(booted);
    for (const auto& [key, bytes] : next.files) EXPECT_EQ(TempDir::Read(Data(key)), bytes) << key;
    EXPECT_EQ(LocalManifest().ResourceVersion, 2u);
}

namespace {

// The keys the data folder's manifest records as downloaded, and its version.
std::set<std::string> Recorded(const std::filesystem::path& data, uint32_t* version = nullptr) {
    engine::ScopedLogCapture quiet;
    AbVersion m{data / "velto.bytes"};
    if (version) *version = m.ResourceVersion;
    std::set<std::string> keys;
    for (const auto& [key, entry] : m.fileMD5DataList)
        if (entry.downloaded) keys.insert(key);
    return keys;
}

// Real time is what a child process runs on: polled, with a bound.
bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void WritePackage(const std::filesystem::path& zip, const ContentSet& set) {
    std::vector<engine::ZipEntry> entries;
    for (const auto& [name, bytes] : PackageAssets(set)) entries.push_back({"assets/" + name, bytes});
    std::string error;
    ASSERT_TRUE(engine::WriteZipArchive(zip, entries, &error)) << error;
}

std::vector<std::string> RunArgs(const std::filesystem::path& zip, const std::filesystem::path& data,
                                 const std::string& url) {
    return {std::string(VELTO_BINARY_DIR) + "/velto", "run", "--package", zip.string(), "--data", data.string(),
            "--server", url, "--yes", "--seconds", "120"};
}

// Runs `velto run` until the data folder holds version `version`, then
// stops it the way Ctrl-C does.
void RunUntilVersion(const std::vector<std::string>& argv, const std::filesystem::path& data, uint32_t version,
                     const std::filesystem::path& log) {
    ChildProcess run(argv, log.string());
    ASSERT_TRUE(run.Started());
    uint32_t v = 0;
    WaitFor([&] {
        Recorded(data, &v);
        return v == version || !run.Running();
    }, 60);
    run.Kill(SIGTERM);
    if (!run.WaitFor(std::chrono::seconds(20))) run.Kill(SIGKILL);
    run.Wait();
    Recorded(data, &v);
    ASSERT_EQ(v, version) << TempDir::Read(log);
}

}  // namespace

// `velto run` killed with SIGKILL in the middle of an update: the device is
// consistent (every recorded file on disk as recorded, the old version
// kept), and the next run resumes without fetching those files again.
TEST(KilledUpdateTest, AKilledUpdateLeavesAConsistentDeviceThatResumes) {
    TempDir dir;
    const ContentSet old = Version(1, 30, 150000), next = Version(2, 30, 150000);
    WritePackage(dir / "app.zip", old);
    const auto root = dir / "root";
    std::filesystem::create_directories(root);
    NginxServer nginx(root, dir / "work", {.rate = 1 << 20, .cert = {}, .key = {}});
    ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();
    PublishTree(root, next, nginx.Url());

    const auto data = dir / "data";
    const auto manifest = data / "velto.bytes";
    const std::vector<std::string> argv = RunArgs(dir / "app.zip", data, nginx.Url());

    std::set<std::string> before;
    {
        ChildProcess run(argv, (dir / "run1.log").string());
        ASSERT_TRUE(run.Started());
        const bool some = WaitFor([&] { return Recorded(data).size() >= 5 || !run.Running(); }, 60);
        run.Kill(SIGKILL);
        run.Wait();
        ASSERT_TRUE(some) << TempDir::Read(dir / "run1.log");
    }
    uint32_t version = 0;
    before = Recorded(data, &version);
    ASSERT_GE(before.size(), 5u) << TempDir::Read(dir / "run1.log");
    ASSERT_LT(before.size(), next.files.size()) << "the update ended before the kill";
    EXPECT_EQ(version, 1u);  // the old version until the last file is in
    {
        engine::ScopedLogCapture quiet;
        const AbVersion m{std::filesystem::path(manifest)};
        ASSERT_TRUE(m.Parsed()) << m.ParseError();
        ExpectConsistent(data, m);
    }

    RunUntilVersion(argv, data, 2, dir / "run2.log");
    const AbVersion final{std::filesystem::path(manifest)};
    EXPECT_EQ(final.ResourceVersion, 2u);
    ExpectConsistent(data, final);
    for (const auto& [key, bytes] : next.files) {
        EXPECT_EQ(TempDir::Read(data / key), bytes) << key;
        EXPECT_FALSE(std::filesystem::exists(VeltoEngine::ContentUnpacker::StagingPathFor(data / key))) << key;
    }
    for (const auto& key : before) EXPECT_EQ(nginx.Served("/2/" + key), 1u) << key << " was fetched again";
}

// Killed at each step of putting a file in: mid-transfer (a staging file
// half written), with the staging file complete before its rename, right
// after the rename before it is recorded, and halfway through writing the
// manifest. After each, every file the manifest lists is the one the host
// reads, the old version is kept, and the next run completes without
// fetching again what was recorded.
TEST(KilledUpdateTest, AKillAtAnyStepOfAnInstallLeavesAConsistentDevice) {
    struct Case {
        const char* killAt;    // STEP:SUFFIX:N of the fault runner
        const char* leftover;  // what the kill leaves beside the files, if anything
        size_t minRecorded;    // files the manifest must hold by then
    };
    const Case cases[] = {
        {"half-write:.xab:6", ".velto-unpack", 0},
        {"rename:.xab:3", ".velto-unpack", 0},
        {"renamed:.xab:3", nullptr, 0},
        // After the first-run copy, the manifest kept for a roll-back, the
        // files to come taken out and the first record: the second record,
        // or the last write if none.
        {"half-write:velto.bytes:5", ".velto.bytes.tmp-", 1},
    };
    TempDir dir;
    const ContentSet old = Version(1, 8, 60000), next = Version(2, 8, 60000);
    const auto zip = dir / "app.zip";
    WritePackage(zip, old);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.killAt);
        const auto work = dir / std::to_string(++row);
        const auto root = work / "root", data = work / "data";
        std::filesystem::create_directories(root);
        NginxServer nginx(root, work / "nginx");
        ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();
        PublishTree(root, next, nginx.Url());
        const std::vector<std::string> argv = RunArgs(zip, data, nginx.Url());

        std::vector<std::string> faultArgv = argv;
        faultArgv[0] = c.killAt;
        faultArgv.insert(faultArgv.begin(), VELTO_FAULT_RUN);
        {
            ChildProcess run(faultArgv, (work / "run1.log").string());
            ASSERT_TRUE(run.Started());
            ASSERT_TRUE(run.WaitFor(std::chrono::seconds(60))) << TempDir::Read(work / "run1.log");
            const int status = run.Wait();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << TempDir::Read(work / "run1.log");
        }
        const auto left = Leftovers(data);
        if (c.leftover) {
            EXPECT_TRUE(std::any_of(left.begin(), left.end(),
                                    [&](const std::string& f) { return f.find(c.leftover) != std::string::npos; }))
                << "the kill left no " << c.leftover;
        }
        for (const auto& p : ContentProblems(data, zip)) ADD_FAILURE() << p;
        uint32_t version = 0;
        const std::set<std::string> before = Recorded(data, &version);
        EXPECT_EQ(version, 1u);
        EXPECT_GE(before.size(), c.minRecorded);

        RunUntilVersion(argv, data, 2, work / "run2.log");
        for (const auto& p : ContentProblems(data, zip)) ADD_FAILURE() << p;
        for (const auto& f : Leftovers(data)) ADD_FAILURE() << "left behind: " << f;
        for (const auto& [key, bytes] : next.files) EXPECT_EQ(TempDir::Read(data / key), bytes) << key;
        for (const auto& key : before) EXPECT_EQ(nginx.Served("/2/" + key), 1u) << key << " was fetched again";
    }
}

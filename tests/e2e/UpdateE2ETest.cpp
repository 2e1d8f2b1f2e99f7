// The update end to end against the servers real deployments use: nginx
// from the distribution (plain and https with a certificate made here) and
// the embedded `velto serve`, and a real `velto run` killed mid-update.
#include <gtest/gtest.h>

#include <set>

#include "ChildProcess.h"
#include "NginxServer.h"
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
    EXPECT_EQ(dialogs->LastMode(), Initialize::kNetworkError);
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

// `velto run` killed with SIGKILL in the middle of an update: the device is
// consistent (every recorded file on disk as recorded, the old version
// kept), and the next run resumes without fetching those files again.
TEST(KilledUpdateTest, AKilledUpdateLeavesAConsistentDeviceThatResumes) {
    TempDir dir;
    const ContentSet old = Version(1, 30, 150000), next = Version(2, 30, 150000);
    std::vector<engine::ZipEntry> entries;
    for (const auto& [name, bytes] : PackageAssets(old)) entries.push_back({"assets/" + name, bytes});
    std::string error;
    ASSERT_TRUE(engine::WriteZipArchive(dir / "app.zip", entries, &error)) << error;
    const auto root = dir / "root";
    std::filesystem::create_directories(root);
    NginxServer nginx(root, dir / "work", {.rate = 1 << 20, .cert = {}, .key = {}});
    ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();
    PublishTree(root, next, nginx.Url());

    const auto data = dir / "data";
    const auto manifest = data / "velto.bytes";
    const std::vector<std::string> argv = {std::string(VELTO_BINARY_DIR) + "/velto", "run", "--package",
                                           (dir / "app.zip").string(), "--data", data.string(), "--server",
                                           nginx.Url(), "--yes", "--seconds", "120"};
    auto installed = [&](uint32_t* version) {
        engine::ScopedLogCapture quiet;
        AbVersion m{std::filesystem::path(manifest)};
        if (version) *version = m.ResourceVersion;
        std::set<std::string> keys;
        for (const auto& [key, entry] : m.fileMD5DataList)
            if (entry.downloaded) keys.insert(key);
        return keys;
    };
    auto waitFor = [&](const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };

    std::set<std::string> before;
    {
        ChildProcess run(argv, (dir / "run1.log").string());
        ASSERT_TRUE(run.Started());
        const bool some = waitFor([&] { return installed(nullptr).size() >= 5 || !run.Running(); }, 60);
        run.Kill(SIGKILL);
        run.Wait();
        ASSERT_TRUE(some) << TempDir::Read(dir / "run1.log");
    }
    uint32_t version = 0;
    before = installed(&version);
    ASSERT_GE(before.size(), 5u) << TempDir::Read(dir / "run1.log");
    ASSERT_LT(before.size(), next.files.size()) << "the update ended before the kill";
    EXPECT_EQ(version, 1u);  // the old version until the last file is in
    {
        engine::ScopedLogCapture quiet;
        const AbVersion m{std::filesystem::path(manifest)};
        ASSERT_TRUE(m.Parsed()) << m.ParseError();
        ExpectConsistent(data, m);
    }

    {
        ChildProcess run(argv, (dir / "run2.log").string());
        ASSERT_TRUE(run.Started());
        const bool done = waitFor([&] {
            uint32_t v = 0;
            installed(&v);
            return v == 2 || !run.Running();
        }, 60);
        run.Kill(SIGKILL);
        run.Wait();
        ASSERT_TRUE(done) << TempDir::Read(dir / "run2.log");
    }
    const AbVersion final{std::filesystem::path(manifest)};
    EXPECT_EQ(final.ResourceVersion, 2u);
    ExpectConsistent(data, final);
    for (const auto& [key, bytes] : next.files) {
        EXPECT_EQ(TempDir::Read(data / key), bytes) << key;
        EXPECT_FALSE(std::filesystem::exists(VeltoEngine::ContentUnpacker::StagingPathFor(data / key))) << key;
    }
    for (const auto& key : before) EXPECT_EQ(nginx.Served("/2/" + key), 1u) << key << " was fetched again";
}

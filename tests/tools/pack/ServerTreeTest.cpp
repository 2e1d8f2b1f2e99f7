#include "tools/pack/ServerTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PackFixture.h"
#include "host/core/GloablConfig.h"
#include "host/net/LZMAUtility.h"
#include "host/update/MD5Hasher.h"
#include "host/update/VersionGenerator.h"

using namespace velto::pack;
using VeltoEngine::AbVersion;
using velto_test::TempDir;
namespace fs = std::filesystem;

namespace {

ServerTreeOptions Options(uint32_t version) {
    ServerTreeOptions o;
    o.versions = {version, 1001, 123456};
    o.config = {"google", "http://127.0.0.1:8080/res", "", "com.example.app", "admob"};
    o.serverList = {"公告", "http://127.0.0.1:9000/game", {}};
    o.jobs = 3;
    return o;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

TEST(ServerTree, PacksATreeTheUpdateServiceCanRead) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    ServerTreeResult result;
    std::string error;
    ASSERT_TRUE(BuildServerTree(dir / "src", dir / "out", Options(6), &error, &result)) << error;
    EXPECT_EQ(result.manifest.fileMD5DataList.size(), 4u);  // the .meta file is left out
    EXPECT_EQ(result.contentBytes, 70000u + 5000 + 0 + 3000);

    // The server manifest: LZMA, then the layout, listing what the folder holds.
    const std::string packed = TempDir::Read(dir / "out/platforms/google/velto.bytes");
    auto plain = VeltoEngine::LZMAUtility::DecompressToStream(Bytes(packed), packed.size(), 0);
    ASSERT_TRUE(plain);
    AbVersion manifest(std::move(*plain));
    ASSERT_TRUE(manifest.Parsed()) << manifest.ParseError();
    EXPECT_EQ(manifest.ResourceVersion, 6u);
    EXPECT_EQ(manifest.CodeVersion, 1001u);
    EXPECT_EQ(manifest.APPSize, 123456u);
    EXPECT_EQ(manifest.fileMD5DataList, result.manifest.fileMD5DataList);
    uint64_t total = 0;
    EXPECT_EQ(VeltoEngine::VersionGenerator::Instance.GetVersionDiff(manifest, AbVersion(), total).size(), 4u);

    // Every content file: LZMA under the version folder, and once unpacked it
    // has the digest and size the manifest records.
    for (const auto& [key, entry] : manifest.fileMD5DataList) {
        SCOPED_TRACE(key);
        const fs::path served = dir / "out/platforms/google/6" / key;
        ASSERT_TRUE(VeltoEngine::LZMAUtility::DecompressFileToFile(served, dir / "device" / key));
        uint64_t size = 0;
        auto digest = VeltoEngine::MD5Hasher::OfFile(dir / "device" / key, &size);
        ASSERT_TRUE(digest);
        EXPECT_EQ(std::vector<uint8_t>(digest->begin(), digest->end()), entry.md5);
        EXPECT_EQ(size, entry.size);
        EXPECT_EQ(TempDir::Read(dir / "device" / key), TempDir::Read(dir / "src" / key));
    }

    // The configuration reads back through the host's own reader.
    GloablConfig config;
    ASSERT_TRUE(config.LoadConfig(TempDir::Read(dir / "out/serverlist/config.xml"), "platforms/google/velto.bytes"));
    EXPECT_EQ(config.BaseHttpURL, "http://127.0.0.1:8080/res/");
    EXPECT_EQ(config.ServerVersionFileURL, "http://127.0.0.1:8080/res/platforms/google/velto.bytes");
    auto platform = config.getCurrentAndroidPlatform("google");
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->AppID, "com.example.app");
    ASSERT_TRUE(config.getCurrentConfigs(false, "admob"));

    auto list = nlohmann::json::parse(TempDir::Read(dir / "out/serverlist/serverlist.json"));
    EXPECT_EQ(list["chineseNoticetips"], "公告");
    ASSERT_EQ(list["servers"].size(), 1u);
    EXPECT_EQ(list["servers"][0]["HttpConnectIP"], "http://127.0.0.1:9000/game");
    EXPECT_TRUE(list["whitelist"]["Ips"].empty());
}

TEST(ServerTree, ANewVersionKeepsTheOldFolder) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    ASSERT_TRUE(BuildServerTree(dir / "src", dir / "out", Options(6), nullptr));
    TempDir::Write(dir / "src/scripts.xab", "new scripts");
    fs::remove(dir / "src/sounds/金币.mp3");
    ASSERT_TRUE(BuildServerTree(dir / "src", dir / "out", Options(7), nullptr));
    EXPECT_TRUE(fs::exists(dir / "out/platforms/google/6/scripts.xab"));
    EXPECT_FALSE(fs::exists(dir / "out/platforms/google/7/sounds/金币.mp3"));
    auto manifest = ReadAnyManifest(dir / "out/platforms/google/velto.bytes", nullptr);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->ResourceVersion, 7u);
    EXPECT_EQ(manifest->fileMD5DataList.Find("scripts.xab")->size, 11u);
    EXPECT_FALSE(manifest->fileMD5DataList.ContainsKey("sounds/金币.mp3"));
}

TEST(ServerTree, RefusesBadInputBeforeWritingAnything) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    TempDir::Write(dir / "list-array.json", "[1, 2]");
    TempDir::Write(dir / "list-bad-ips.json", R"({"whitelist": {"Ips": [1]}})");
    TempDir::Write(dir / "list-bad-server.json", R"({"servers": [{"ServerId": "one"}]})");
    TempDir::Write(dir / "list-not-json.json", "{");
    struct Case { const char* name; std::function<void(ServerTreeOptions&, fs::path&)> change; const char* error; };
    const Case cases[] = {
        {"channel with a separator", [](auto& o, auto&) { o.config.channel = "a/b"; }, "channel"},
        {"channel going up", [](auto& o, auto&) { o.config.channel = ".."; }, "channel"},
        {"empty channel", [](auto& o, auto&) { o.config.channel = ""; }, "channel"},
        {"no base URL", [](auto& o, auto&) { o.config.baseUrl = ""; }, "base URL"},
        {"output inside content", [&](auto&, auto& out) { out = dir / "src/out"; }, "inside"},
        {"output is content", [&](auto&, auto& out) { out = dir / "src"; }, "inside"},
        {"server list not an object", [&](auto& o, auto&) { o.serverList.file = dir / "list-array.json"; }, "object"},
        {"server list bad ips", [&](auto& o, auto&) { o.serverList.file = dir / "list-bad-ips.json"; }, "Ips"},
        {"server list bad id", [&](auto& o, auto&) { o.serverList.file = dir / "list-bad-server.json"; }, "ServerId"},
        {"server list not JSON", [&](auto& o, auto&) { o.serverList.file = dir / "list-not-json.json"; }, "not JSON"},
        {"server list missing", [&](auto& o, auto&) { o.serverList.file = dir / "none.json"; }, "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerTreeOptions o = Options(6);
        fs::path out = dir / "out";
        c.change(o, out);
        std::string error;
        EXPECT_FALSE(BuildServerTree(dir / "src", out, o, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(dir / "out"));
        EXPECT_FALSE(fs::exists(dir / "src/out"));
    }
    // Content holding the manifest's own name would overwrite the device's manifest.
    TempDir::Write(dir / "src/velto.bytes", "x");
    std::string error;
    EXPECT_FALSE(BuildServerTree(dir / "src", dir / "out", Options(6), &error));
    EXPECT_NE(error.find("velto.bytes"), std::string::npos) << error;
}

TEST(ServerTree, AReadyServerListIsCopiedAsItIs) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    const std::string list = R"({"noticetips": "n", "servers": [{"ServerId": 3, "HttpConnectIP": "http://x/"}],
                                 "whitelist": {"Ips": ["1.2.3.4"], "AccountNames": ["tester"]}, "extra": true})";
    TempDir::Write(dir / "list.json", list);
    ServerTreeOptions o = Options(1);
    o.serverList.file = dir / "list.json";
    ASSERT_TRUE(BuildServerTree(dir / "src", dir / "out", o, nullptr));
    EXPECT_EQ(TempDir::Read(dir / "out/serverlist/serverlist.json"), list);

    // The configuration alone can be rewritten later, e.g. once a port is known.
    ConfigOptions config = o.config;
    config.baseUrl = "http://127.0.0.1:41234";
    config.manifestUrl = "http://127.0.0.1:41235/";
    ASSERT_TRUE(WriteConfig(dir / "out", config, nullptr));
    GloablConfig read;
    ASSERT_TRUE(read.LoadConfig(TempDir::Read(dir / "out/serverlist/config.xml"), "platforms/google/velto.bytes"));
    EXPECT_EQ(read.BaseHttpURL, "http://127.0.0.1:41234/");
    EXPECT_EQ(read.ServerVersionFileURL, "http://127.0.0.1:41235/platforms/google/velto.bytes");
}

// The command line, run as a user would run it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "PackFixture.h"
#include "host/update/AbVersion.h"
#include "host/update/MD5Hasher.h"

using velto_test::TempDir;
namespace fs = std::filesystem;

namespace {

struct Run {
    int status;
    std::string out;
};

Run VeltoPack(const std::string& args) {
    const std::string command = std::string(VELTO_PACK_EXE) + " " + args + " 2>/dev/null";
    Run r{-1, {}};
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(VeltoPack, ManifestThenShowAsJson) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    auto r = VeltoPack("manifest " + Quote(dir / "src") + " " + Quote(dir / "src/velto.bytes") +
                       " --resource-version 12 --code-version 1001 --app-size 4000000000");
    ASSERT_EQ(r.status, 0) << r.out;
    // Run twice: the manifest's own file is never listed in it.
    ASSERT_EQ(VeltoPack("manifest " + Quote(dir / "src") + " " + Quote(dir / "src/velto.bytes") +
                        " --resource-version 12 --code-version 1001 --app-size 4000000000")
                  .status,
              0);
    VeltoEngine::AbVersion written(dir / "src/velto.bytes");
    ASSERT_TRUE(written.Parsed());
    EXPECT_EQ(written.fileMD5DataList.size(), 4u);

    r = VeltoPack("show " + Quote(dir / "src/velto.bytes"));
    ASSERT_EQ(r.status, 0) << r.out;
    auto json = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> fields;
    for (auto& [k, v] : json.items()) fields.push_back(k);
    EXPECT_EQ(fields, (std::vector<std::string>{"ResourceVersion", "CodeVersion", "APPSize", "entries"}));
    EXPECT_EQ(json["ResourceVersion"], 12);
    EXPECT_EQ(json["APPSize"], 4000000000u);
    ASSERT_EQ(json["entries"].size(), 4u);
    size_t i = 0;
    for (const auto& [key, entry] : written.fileMD5DataList) {  // file order
        const auto& e = json["entries"][i++];
        EXPECT_EQ(e["key"], key);
        EXPECT_EQ(e["md5"], VeltoEngine::MD5Hasher::Hex(entry.md5));
        EXPECT_EQ(e["size"], entry.size);
        EXPECT_EQ(e["downloaded"], 0);
    }
}

TEST(VeltoPack, ShowReadsTheServerManifest) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    ASSERT_EQ(VeltoPack("server " + Quote(dir / "src") + " " + Quote(dir / "out") +
                        " --channel google --resource-version 3 --code-version 1001 --base-url http://127.0.0.1:1/ --jobs 2")
                  .status,
              0);
    auto r = VeltoPack("show " + Quote(dir / "out/platforms/google/velto.bytes"));
    ASSERT_EQ(r.status, 0);
    auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["ResourceVersion"], 3);
    EXPECT_EQ(json["entries"].size(), 4u);
    EXPECT_EQ(json["entries"][0]["key"], "data/config.xab");

    // A single file into and out of the container.
    ASSERT_EQ(VeltoPack("decompress " + Quote(dir / "out/platforms/google/3/scripts.xab") + " " + Quote(dir / "s")).status, 0);
    EXPECT_EQ(TempDir::Read(dir / "s"), TempDir::Read(dir / "src/scripts.xab"));
}

TEST(VeltoPack, BadInputExitsWithAnError) {
    TempDir dir;
    TempDir::Write(dir / "garbage", "not a manifest at all");
    struct Case { std::string args; int status; };
    const Case cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"show", 2},
        {"show " + Quote(dir / "garbage"), 1},
        {"show " + Quote(dir / "missing"), 1},
        {"manifest " + Quote(dir.path()) + " " + Quote(dir / "m") + " --resource-version -1 --code-version 1 --app-size 0", 2},
        {"manifest " + Quote(dir.path()) + " " + Quote(dir / "m") + " --resource-version 4294967296 --code-version 1 --app-size 0", 2},
        {"manifest " + Quote(dir.path()) + " " + Quote(dir / "m") + " --code-version 1 --app-size 0", 2},
        {"manifest " + Quote(dir / "none") + " " + Quote(dir / "m") + " --resource-version 1 --code-version 1 --app-size 0", 1},
        {"server " + Quote(dir.path()) + " " + Quote(dir / "o") + " --resource-version 1 --code-version 1 --base-url x", 2},
        {"compress " + Quote(dir / "missing") + " " + Quote(dir / "c"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(VeltoPack(c.args).status, c.status);
    }
    EXPECT_FALSE(fs::exists(dir / "m"));
}

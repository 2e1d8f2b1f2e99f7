// The command line, run as a user would run it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <lzma.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

TEST(VeltoPack, ContainersPassStandardTools) {
    TempDir dir;
    const bool haveXz = std::system("xz --version >/dev/null 2>&1") == 0;
    // xz reads in 8 KiB blocks; 8072 bytes of this data once made a container
    // whose last bytes fell into the second block, and xz called it corrupt.
    struct Case { size_t size; bool repetitive; };
    const Case cases[] = {{0, false}, {1, false}, {8072, false}, {70000, false}, {300000, false}, {1 << 20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string data = c.repetitive ? std::string(c.size, 'c') : velto_test::BinaryBytes(c.size, 3);
        TempDir::Write(dir / "in", data);
        ASSERT_EQ(VeltoPack("compress " + Quote(dir / "in") + " " + Quote(dir / "c")).status, 0);
        ASSERT_EQ(VeltoPack("decompress " + Quote(dir / "c") + " " + Quote(dir / "out")).status, 0);
        EXPECT_TRUE(TempDir::Read(dir / "out") == data);
        if (haveXz) {
            EXPECT_EQ(std::system(("xz --format=lzma -t " + Quote(dir / "c") + " 2>/dev/null").c_str()), 0);
        }
    }
    if (!haveXz) GTEST_SKIP() << "xz is not installed: only our own reader checked the containers";
}

TEST(VeltoPack, ReadsContainersWithAnEndMarker) {
    // Containers written before carry an end marker after the stated length.
    TempDir dir;
    for (size_t size : {size_t(0), size_t(8072), size_t(70000)}) {
        SCOPED_TRACE(size);
        const std::string data = velto_test::BinaryBytes(size, 3);
        lzma_options_lzma options;
        ASSERT_FALSE(lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT));
        lzma_stream z = LZMA_STREAM_INIT;
        ASSERT_EQ(lzma_alone_encoder(&z, &options), LZMA_OK);
        std::string packed(data.size() + data.size() / 2 + 1024, '\0');
        z.next_in = reinterpret_cast<const uint8_t*>(data.data());
        z.avail_in = data.size();
        z.next_out = reinterpret_cast<uint8_t*>(packed.data());
        z.avail_out = packed.size();
        const lzma_ret ret = lzma_code(&z, LZMA_FINISH);
        packed.resize(packed.size() - z.avail_out);
        lzma_end(&z);
        ASSERT_EQ(ret, LZMA_STREAM_END);
        for (int i = 0; i < 8; ++i) packed[5 + i] = static_cast<char>(uint64_t(size) >> (8 * i));  // the length
        TempDir::Write(dir / "old", packed);
        ASSERT_EQ(VeltoPack("decompress " + Quote(dir / "old") + " " + Quote(dir / "out")).status, 0);
        EXPECT_TRUE(TempDir::Read(dir / "out") == data);
    }
}

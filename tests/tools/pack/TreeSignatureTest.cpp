// Signed server trees: keygen, server --sign-key and verify, run as a user
// would, and a tree tampered with in each of the places a device reads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "PackFixture.h"
#include "host/net/LZMAUtility.h"
#include "host/update/SignatureFile.h"
#include "tools/pack/SigningKey.h"

using velto_test::TempDir;
namespace fs = std::filesystem;

namespace {

struct PackRun {
    int status;
    std::string out;
};

PackRun VeltoPack(const std::string& args) {
    const std::string command = std::string(VELTO_PACK_EXE) + " " + args + " 2>&1";
    PackRun r{-1, {}};
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string ServerArgs(const fs::path& src, const fs::path& out) {
    return "server " + Q(src) + " " + Q(out) +
           " --channel EDITOR --resource-version 7 --code-version 1001 --base-url http://127.0.0.1:1/";
}

void FlipByte(const fs::path& file, size_t at) {
    std::string bytes = TempDir::Read(file);
    ASSERT_LT(at, bytes.size());
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    TempDir::Write(file, bytes);
}

class SignedTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        velto_test::WriteContent(dir / "src");
        auto r = VeltoPack("keygen " + Q(dir / "private.pem") + " " + Q(dir / "public.pem"));
        ASSERT_EQ(r.status, 0) << r.out;
        r = VeltoPack(ServerArgs(dir / "src", dir / "tree") + " --sign-key " + Q(dir / "private.pem"));
        ASSERT_EQ(r.status, 0) << r.out;
    }
    PackRun Verify(const fs::path& key = {}) {
        return VeltoPack("verify " + Q(dir / "tree") + " " + Q(key.empty() ? dir / "public.pem" : key));
    }
    TempDir dir;
};

}  // namespace

TEST_F(SignedTreeTest, KeygenWritesAPrivateKeyOnlyItsOwnerReadsAndNeverReplacesOne) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / "private.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(TempDir::Read(dir / "private.pem").find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    EXPECT_NE(TempDir::Read(dir / "public.pem").find("-----BEGIN PUBLIC KEY-----"), std::string::npos);
    const std::string before = TempDir::Read(dir / "private.pem");
    auto r = VeltoPack("keygen " + Q(dir / "private.pem") + " " + Q(dir / "other.pem"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("exists already"), std::string::npos) << r.out;
    EXPECT_EQ(TempDir::Read(dir / "private.pem"), before);
    EXPECT_FALSE(fs::exists(dir / "other.pem"));
    // The system's own tool reads both keys.
    EXPECT_EQ(std::system(("openssl pkey -in " + Q(dir / "private.pem") + " -noout 2>/dev/null && openssl pkey -pubin -in " +
                           Q(dir / "public.pem") + " -noout 2>/dev/null")
                              .c_str()),
              0);
}

TEST_F(SignedTreeTest, TheTreeCarriesThreeSignaturesAndVerifies) {
    for (const char* f : {"serverlist/config.xml.sig", "serverlist/serverlist.json.sig", "platforms/EDITOR/velto.bytes.sig"})
        EXPECT_TRUE(fs::exists(dir / "tree" / f)) << f;
    // The manifest's signature names every content file.
    const std::string sig = TempDir::Read(dir / "tree/platforms/EDITOR/velto.bytes.sig");
    EXPECT_EQ(sig.rfind("velto-signature 1\nsigns manifest\nkey ", 0), 0u) << sig;
    for (const char* key : {"scripts.xab", "data/config.xab", "data/datatable.xab", "sounds/金币.mp3"})
        EXPECT_NE(sig.find(" " + std::string(key) + "\n"), std::string::npos) << key;
    auto r = Verify();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("files good"), std::string::npos) << r.out;
}

// One byte changed in each file a device takes, or a signature from another
// key: verify names the file and fails.
TEST_F(SignedTreeTest, ATamperedTreeFailsVerifyNamingTheFile) {
    struct Case {
        const char* file;
        const char* named;
        bool lzma;  // the byte changes inside the content, repacked
    };
    const Case cases[] = {
        {"platforms/EDITOR/velto.bytes", "platforms/EDITOR/velto.bytes", false},
        {"serverlist/config.xml", "serverlist/config.xml", false},
        {"serverlist/serverlist.json", "serverlist/serverlist.json", false},
        {"platforms/EDITOR/velto.bytes.sig", "platforms/EDITOR/velto.bytes", false},
        {"platforms/EDITOR/7/scripts.xab", "7/scripts.xab", true},
    };
    const fs::path pristine = dir / "pristine";
    fs::copy(dir / "tree", pristine, fs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir / "tree");
        fs::copy(pristine, dir / "tree", fs::copy_options::recursive);
        const fs::path file = dir / "tree" / c.file;
        if (c.lzma) {
            // Other bytes in a good container.
            std::string raw = TempDir::Read(dir / "src/scripts.xab");
            raw[100] ^= 1;
            TempDir::Write(dir / "src2/scripts.xab", raw);
            std::string error;
            ASSERT_TRUE(VeltoEngine::LZMAUtility::CompressToFile(dir / "src2/scripts.xab", file, &error)) << error;
        } else {
            FlipByte(file, TempDir::Read(file).size() / 2);
        }
        auto r = Verify();
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
    }
}

TEST_F(SignedTreeTest, AnotherKeyOrAnUnsignedTreeFailsVerify) {
    ASSERT_EQ(VeltoPack("keygen " + Q(dir / "p2.pem") + " " + Q(dir / "other.pem")).status, 0);
    auto r = Verify(dir / "other.pem");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("signed with another key"), std::string::npos) << r.out;

    // Rebuilt without a key: the old signatures go with it.
    ASSERT_EQ(VeltoPack(ServerArgs(dir / "src", dir / "tree")).status, 0);
    EXPECT_FALSE(fs::exists(dir / "tree/platforms/EDITOR/velto.bytes.sig"));
    EXPECT_FALSE(fs::exists(dir / "tree/serverlist/config.xml.sig"));
    r = Verify();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("not signed"), std::string::npos) << r.out;

    // The configuration rewritten with the key is signed again.
    ASSERT_EQ(VeltoPack("config " + Q(dir / "tree") + " --channel EDITOR --base-url http://127.0.0.1:2/ --sign-key " +
                        Q(dir / "private.pem"))
                  .status,
              0);
    EXPECT_TRUE(fs::exists(dir / "tree/serverlist/config.xml.sig"));
}

TEST(TreeSignature, BadKeysAndReservedNamesAreRefused) {
    TempDir dir;
    velto_test::WriteContent(dir / "src");
    TempDir::Write(dir / "not-a-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    auto r = VeltoPack(ServerArgs(dir / "src", dir / "tree") + " --sign-key " + Q(dir / "not-a-key.pem"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(fs::exists(dir / "tree"));
    // An EC key is a PEM private key, but not one devices verify with.
    ASSERT_EQ(std::system(("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out " +
                           Q(dir / "ec.pem") + " 2>/dev/null")
                              .c_str()),
              0);
    r = VeltoPack(ServerArgs(dir / "src", dir / "tree") + " --sign-key " + Q(dir / "ec.pem"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Ed25519"), std::string::npos) << r.out;

    TempDir::Write(dir / "src/.velto-rollback/files/scripts.xab", "x");
    r = VeltoPack(ServerArgs(dir / "src", dir / "tree"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(".velto-"), std::string::npos) << r.out;
}

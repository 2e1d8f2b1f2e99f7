// Signed server sets as a device takes them: the start-up against a real
// resource server whose tree velto-pack signed, with and without a trust
// key, and the same tree tampered with in each file the device reads.
#include <gtest/gtest.h>

#include "UpdateBootFixture.h"
#include "engine/files/Storage.h"
#include "host/update/ContentUnpacker.h"
#include "host/update/SignatureFile.h"
#include "tools/pack/SigningKey.h"

using namespace velto_test;
using VeltoEngine::ConstTable;
using velto::pack::SigningKey;

namespace {

ContentSet Set(uint32_t version) {
    ContentSet s;
    s.resourceVersion = version;
    s.files = {{"data.xab", SampleContent(20000, version * 10 + 1)},
               {"scripts.xab", MinimalScriptsBundle()},
               {"ui/main.xab", SampleContent(40000, version * 10 + 2)}};
    return s;
}

void FlipByte(const std::filesystem::path& file, size_t at) {
    std::string bytes = TempDir::Read(file);
    ASSERT_LT(at, bytes.size()) << file;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    TempDir::Write(file, bytes);
}

class SignedUpdateTest : public UpdateBootTest {
protected:
    SigningKey key = *SigningKey::Generate(nullptr);
    void Trust(const SigningKey& k) {
        VeltoEngine::UpdateSettings s = VeltoEngine::GetUpdateSettings();
        s.trustKeyPem = k.PublicPem();
        VeltoEngine::SetUpdateSettings(s);
    }
    // The device took the new set.
    void ExpectTaken(const ContentSet& next) {
        for (const char* k : {"data.xab", "ui/main.xab"}) EXPECT_EQ(TempDir::Read(Data(k)), next.files.at(k)) << k;
        EXPECT_EQ(LocalManifest().ResourceVersion, next.resourceVersion);
    }
    // The start-up stopped at a refusal: the content-check dialog with its
    // retry, nothing installed, the reason logged and in the pending error.
    void ExpectRefused(const char* reason) {
        ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
        EXPECT_EQ(dialogs->LastMode(), Initialize::kContentCheckFailed);
        EXPECT_EQ(dialogs->dialogs.back().button, "重试");
        EXPECT_NE(Initialize::PendingError().find(reason), std::string::npos) << Initialize::PendingError();
        EXPECT_FALSE(std::filesystem::exists(Data("ui/main.xab")));
        EXPECT_EQ(LocalManifest().ResourceVersion, 1u);
        EXPECT_TRUE(fx->log.Contains(reason)) << reason;
        EXPECT_TRUE(fx->log.Contains("refused")) << "no refusal logged";
    }
};

}  // namespace

// A device without a key takes a signed tree exactly as today, and never
// asks for a signature.
TEST_F(SignedUpdateTest, WithoutAKeyASignedTreeIsTakenAsToday) {
    SetUpDevice(Set(1));
    server.PublishSigned(Set(2), key);
    Boot();
    ASSERT_TRUE(BootThrough());
    ExpectTaken(Set(2));
    EXPECT_EQ(server.Hits(".sig"), 0u);
}

TEST_F(SignedUpdateTest, WithTheKeyASignedTreeIsTaken) {
    Trust(key);
    SetUpDevice(Set(1));
    server.PublishSigned(Set(2), key);
    Boot();
    ASSERT_TRUE(BootThrough());
    ExpectTaken(Set(2));
    EXPECT_EQ(server.Hits("/serverlist.json.sig"), 1u);
    EXPECT_EQ(server.Hits("/config.xml.sig"), 1u);
    EXPECT_EQ(server.Hits("/velto.bytes.sig"), 1u);
    EXPECT_TRUE(fx->log.Contains("signed with key " + key.KeyId()));
}

// One byte changed in each file the device reads before the content, a
// tree signed with another key, and an unsigned tree: refused with a key,
// and once the tree is good again the retry takes it.
TEST_F(SignedUpdateTest, WhatDoesNotVerifyIsRefusedAndNeverInstalled) {
    struct Case {
        const char* name;
        std::function<void(UpdateServer&, const SigningKey&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"the server list", [](UpdateServer& s, const SigningKey&) { FlipByte(s.root() / "serverlist/serverlist.json", 5); },
         "not the one signed"},
        {"the configuration", [](UpdateServer& s, const SigningKey&) { FlipByte(s.root() / "serverlist/config.xml", 60); },
         "not the one signed"},
        {"the manifest", [](UpdateServer& s, const SigningKey&) { FlipByte(s.ManifestFile(), 20); }, "not the one signed"},
        {"the manifest's signature",
         [](UpdateServer& s, const SigningKey&) {
             // Another digest for a file, still in the form.
             const auto sig = s.ManifestFile().string() + ".sig";
             std::string text = TempDir::Read(sig);
             char& digit = text[text.find("file ") + 5];
             digit = digit == '0' ? '1' : '0';
             TempDir::Write(sig, text);
         },
         "does not verify"},
        {"another key",
         [](UpdateServer& s, const SigningKey&) { s.PublishSigned(Set(2), *SigningKey::Generate(nullptr)); },
         "signed with another key"},
        {"an unsigned tree", [](UpdateServer& s, const SigningKey&) { s.Publish(Set(2)); }, "no signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trust(key);
        SetUpDevice(Set(1));
        server.PublishSigned(Set(2), key);
        c.spoil(server, key);
        Boot();
        ExpectRefused(c.reason);
        server.PublishSigned(Set(2), key);
        Confirm();
        ASSERT_TRUE(BootThrough());
        ExpectTaken(Set(2));
        EndRun();
    }
}

// A signature the server fails to hand out (an error of its own) is a
// network error, not a refusal: the network dialog, and the retry takes it.
TEST_F(SignedUpdateTest, ASignatureTheServerFailsToServeIsANetworkError) {
    Trust(key);
    SetUpDevice(Set(1));
    server.PublishSigned(Set(2), key);
    server.SetFault("/velto.bytes.sig", UpdateServer::Fault::ServerError, 1);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    EXPECT_EQ(dialogs->LastMode(), Initialize::kNetworkError);
    Confirm();
    ASSERT_TRUE(BootThrough());
    ExpectTaken(Set(2));
}

// Without a key an unsigned tree is taken; with one it is not (above).
TEST_F(SignedUpdateTest, WithoutAKeyAnUnsignedTreeIsTaken) {
    SetUpDevice(Set(1));
    server.Publish(Set(2));
    Boot();
    ASSERT_TRUE(BootThrough());
    ExpectTaken(Set(2));
}

// A key that is set but does not read stops the start-up: never "no key".
TEST_F(SignedUpdateTest, ABrokenKeyStopsTheStartUp) {
    ConstTable::TrustKey = "-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n";
    SetUpDevice(Set(1));
    server.PublishSigned(Set(2), key);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    EXPECT_EQ(dialogs->LastMode(), Initialize::kStartupError);
    EXPECT_TRUE(fx->log.Contains("the trust key does not read"));
    EXPECT_EQ(server.http().Requests().size(), 0u);
}

// A content file changed on the server: never installed, with or without
// the signed digest telling (its MD5 tells first); the content-check dialog.
TEST_F(SignedUpdateTest, AChangedContentFileIsRefusedAndNeverInstalled) {
    Trust(key);
    SetUpDevice(Set(1));
    server.PublishSigned(Set(2), key);
    FlipByte(server.ContentFile(2, "ui/main.xab"), 30);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    Confirm();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(2); }));
    EXPECT_EQ(dialogs->LastMode(), Initialize::kContentCheckFailed);
    EXPECT_NE(Initialize::PendingError().find("ui/main.xab"), std::string::npos) << Initialize::PendingError();
    EXPECT_FALSE(std::filesystem::exists(Data("ui/main.xab")));
    const auto* entry = LocalManifest().fileMD5DataList.Find("ui/main.xab");
    EXPECT_TRUE(!entry || entry->downloaded == 0) << "recorded as downloaded";
    EXPECT_TRUE(fx->log.Contains("ui/main.xab")) << "the file's failure is not logged";
}

// Bytes that unpack to the manifest's size and MD5 but not to the signed
// SHA-256 (what an MD5 collision would give) are not installed.
TEST(ContentUnpackerSignature, TheSignedDigestMustMatchAsWellAsTheMD5) {
    TempDir dir;
    const std::string raw = SampleContent(50000, 7);
    const std::string packed = Lzma(raw);
    for (bool good : {true, false}) {
        SCOPED_TRACE(good ? "the signed digest" : "another digest");
        VeltoEngine::Sha256Digest digest = VeltoEngine::Sha256Hasher::Of(ToBytes(raw));
        if (!good) digest[0] ^= 1;
        VeltoEngine::ContentUnpacker unpacker(dir / "f.xab", EntryFor(raw), digest);
        std::string error;
        engine::HttpResponse head;
        ASSERT_TRUE(unpacker.Begin(head, error)) << error;
        ASSERT_TRUE(unpacker.Write(ToBytes(packed), error)) << error;
        EXPECT_EQ(unpacker.Finish(error), good) << error;
        if (!good) {
            EXPECT_NE(error.find("SHA-256"), std::string::npos) << error;
            EXPECT_FALSE(unpacker.StorageError());
        }
    }
}

// The update needs room for all its files: the ones it replaces free
// nothing while they are kept for a roll-back.
TEST_F(SignedUpdateTest, TheFreeSpaceCheckCountsTheRollBackCopies) {
    VeltoEngine::UpdateSettings s = VeltoEngine::GetUpdateSettings();
    s.freeSpaceReserve = 0;
    VeltoEngine::SetUpdateSettings(s);
    SetUpDevice(Set(1));
    server.Publish(Set(2));
    // Version 2 downloaded, then version 3 replaces its files in the data folder.
    Boot();
    ASSERT_TRUE(BootThrough());
    DownloadService::Instance()->ContentBooted();
    RestartKeepingData(Set(1));
    ContentSet three = Set(3);
    server.Publish(three);
    uint64_t needed = 0;
    for (const char* k : {"data.xab", "ui/main.xab"}) needed += three.files.at(k).size();
    // Enough if the replaced copies were freed, not otherwise.
    engine::Storage::SetFreeSpaceForTest(needed - 1);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    Confirm();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(2); }));
    engine::Storage::SetFreeSpaceForTest(std::nullopt);
    EXPECT_EQ(dialogs->LastMode(), Initialize::kInstallError);
    EXPECT_TRUE(fx->log.Contains("stay as roll-back copies"));
    EXPECT_EQ(LocalManifest().ResourceVersion, 2u);
    EXPECT_EQ(TempDir::Read(Data("ui/main.xab")), Set(2).files.at("ui/main.xab"));
}

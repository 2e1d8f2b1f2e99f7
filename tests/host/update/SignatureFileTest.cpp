/*
 * Checks the pack tool's signing against the host's verifying: text signed with a fresh key must
 * be accepted by SignatureFile::Verify under the matching trust key, and altered text, bytes, key
 * or kind must be refused with a telling error. The TrustKey tests cover which PEM texts are read
 * and where the configured key is taken from. That last test changes process-wide settings and the
 * constant table, so the order of its steps matters and it puts both back.
 */
#include "host/update/SignatureFile.h"

#include <gtest/gtest.h>

#include <chrono>

#include "host/core/ConstTable.h"
#include "host/update/TrustKey.h"
#include "host/update/UpdateSettings.h"
#include "tools/pack/SigningKey.h"
#include "tools/pack/TreeSignature.h"

using VeltoEngine::SignatureFile;
using VeltoEngine::TrustKey;
using velto::pack::SigningKey;

namespace {

// The span borrows the string's bytes. A temporary such as B("abc") lives only to the end of the
// full expression, so use the span within it.
std::span<const uint8_t> B(const std::string& s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Members are initialised in declaration order, and trust is read from signer, so signer must stay
// first. Two Keys objects hold unrelated pairs.
struct Keys {
    SigningKey signer = *SigningKey::Generate(nullptr);
    TrustKey trust = *TrustKey::FromPem(signer.PublicPem());
};

// A signing failure is recorded with EXPECT, since ASSERT cannot be used in a function that
// returns a value; the caller then goes on with an empty text.
std::string Signed(const Keys& k, const std::string& kind, const std::string& bytes,
                   const std::vector<std::pair<std::string, VeltoEngine::Sha256Digest>>& files = {}) {
    std::string error;
    auto text = velto::pack::SignatureText(k.signer, kind, B(bytes), files, &error);
    EXPECT_TRUE(text) << error;
    return text.value_or("");
}

}  // namespace

// A fixed digest ties the hasher to the standard. The other tests here hash with the same code on
// both sides and would not notice a wrong result.
TEST(Sha256Hasher, KnownDigest) {
    EXPECT_EQ(SignatureFile::Hex(VeltoEngine::Sha256Hasher::Of(B("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SignatureFile, ASignedManifestVerifiesWithItsDigests) {
    Keys k;
    const std::string manifest = "manifest bytes as served";
    const auto d1 = VeltoEngine::Sha256Hasher::Of(B("one")), d2 = VeltoEngine::Sha256Hasher::Of(B("two"));
    // The second key has a folder, a non-ASCII character and a space, and must come back from the
    // signed text unchanged.
    const std::string text = Signed(k, SignatureFile::kManifest, manifest, {{"a.xab", d1}, {"dir/金 b.xab", d2}});
    std::string error;
    auto sig = SignatureFile::Verify(B(text), B(manifest), SignatureFile::kManifest, k.trust, &error);
    ASSERT_TRUE(sig) << error;
    EXPECT_EQ(sig->keyId, k.trust.KeyId());
    const auto map = sig->FileMap();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("a.xab"), d1);
    EXPECT_EQ(map.at("dir/金 b.xab"), d2);
}

// Each way a signature can fail to vouch for a file.
TEST(SignatureFile, WhatDoesNotVerifyIsRefusedWithAReason) {
    Keys k, other;
    const std::string config = "<Config/>";
    const std::string good = Signed(k, SignatureFile::kConfig, config);
    // kind is what the caller asks Verify for, which may differ from the kind signed into sig;
    // reason need only be part of the error.
    struct Case {
        const char* name;
        std::string sig;
        std::string bytes;
        const char* kind;
        const char* reason;
    };
    std::string bodyChanged = good;
    bodyChanged[good.find("sha256 ") + 7] ^= 1;  // still hex, other digest
    std::string sigChanged = good;
    // The 8 skips "ed25519 ". An 'a' becomes 'b' and anything else becomes 'a', so the digit
    // surely differs and stays hex: the line still parses and only the verification can refuse it.
    sigChanged[good.find("ed25519 ") + 8] = good[good.find("ed25519 ") + 8] == 'a' ? 'b' : 'a';
    // The expected reasons also pin the order of checks. The unsafe key comes with a made-up
    // signature of the right length, 128 hex digits for 64 bytes, yet the key must be the reason
    // reported.
    const Case cases[] = {
        {"the file changed", good, config + " ", SignatureFile::kConfig, "not the one signed"},
        {"the body changed", bodyChanged, config, SignatureFile::kConfig, "does not verify"},
        {"the signature changed", sigChanged, config, SignatureFile::kConfig, "does not verify"},
        {"another key", Signed(other, SignatureFile::kConfig, config), config, SignatureFile::kConfig, "another key"},
        {"another kind", Signed(k, SignatureFile::kServerList, config), config, SignatureFile::kConfig, "for a serverlist"},
        {"empty", "", config, SignatureFile::kConfig, "empty"},
        {"not ours", "<html>404</html>\n", config, SignatureFile::kConfig, "not a signature file"},
        {"cut short", good.substr(0, good.find("ed25519")), config, SignatureFile::kConfig, "no ed25519"},
        {"no final line end", good.substr(0, good.size() - 1), config, SignatureFile::kConfig, "no line end"},
        {"bytes after it", good + "x\n", config, SignatureFile::kConfig, "follow the signature"},
        {"CR line ends", [&] {
             std::string s = good;
             s.insert(s.find('\n'), "\r");
             return s;
         }(), config, SignatureFile::kConfig, "CR"},
        {"an unsafe key", [&] {
             SignatureFile f;
             f.kind = SignatureFile::kManifest;
             f.keyId = k.trust.KeyId();
             f.files.push_back({"../evil", {}});
             return f.Body() + "ed25519 " + std::string(128, '0') + "\n";
         }(), config, SignatureFile::kManifest, "unsafe key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that a reason left by an earlier case cannot satisfy the
        // search below.
        std::string error;
        EXPECT_FALSE(SignatureFile::Verify(B(c.sig), B(c.bytes), c.kind, k.trust, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(TrustKey, OnlyAnEd25519PublicKeyIsTaken) {
    Keys k;
    std::string error;
    EXPECT_FALSE(TrustKey::FromPem("", &error));
    EXPECT_FALSE(TrustKey::FromPem(k.signer.PrivatePem(), &error));  // the private key is not a trust key
    // The PEM frame is well formed, but four base64 characters carry only three bytes, too few for
    // a 32-byte key.
    EXPECT_FALSE(TrustKey::FromPem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", &error));
    std::string indented;  // as pasted into an XML setting
    for (char c : k.signer.PublicPem()) indented += c == '\n' ? std::string("\n    ") : std::string(1, c);
    auto key = TrustKey::FromPem("\n  " + indented, &error);
    ASSERT_TRUE(key) << error;
    EXPECT_EQ(key->KeyId(), k.signer.KeyId());
    EXPECT_EQ(key->KeyId().size(), 16u);
}

// The option wins over the constant table; blank means no key; a key that
// does not read is an error, never "no key".
TEST(TrustKey, TheConfiguredKeyComesFromTheSettingThenTheConstantTable) {
    Keys a, b;
    const VeltoEngine::UpdateSettings saved = VeltoEngine::GetUpdateSettings();
    std::string error;
    // Needs both sources blank at the start. No key together with an empty error is how "not
    // configured" differs from "does not read".
    EXPECT_FALSE(TrustKey::Configured(&error));
    EXPECT_TRUE(error.empty());
    VeltoEngine::ConstTable::TrustKey = a.signer.PublicPem();
    EXPECT_EQ(TrustKey::Configured(&error)->KeyId(), a.trust.KeyId());
    VeltoEngine::UpdateSettings s = saved;
    s.trustKeyPem = b.signer.PublicPem();
    VeltoEngine::SetUpdateSettings(s);
    EXPECT_EQ(TrustKey::Configured(&error)->KeyId(), b.trust.KeyId());
    // The table still holds a's good key here, so the refusal shows that a bad setting is not
    // passed over in its favour.
    s.trustKeyPem = "not a key";
    VeltoEngine::SetUpdateSettings(s);
    EXPECT_FALSE(TrustKey::Configured(&error));
    EXPECT_FALSE(error.empty());
    VeltoEngine::SetUpdateSettings(saved);
    // Content cannot change the key that vouches for it.
    VeltoEngine::ConstTable::LoadConstTableFromBytes("<ConstTable><TrustKey></TrustKey></ConstTable>");
    EXPECT_EQ(VeltoEngine::ConstTable::TrustKey, a.signer.PublicPem());
    // The table is process-wide; without this reset, later tests in the same run would start with
    // a's key.
    VeltoEngine::ConstTable::ResetToDefaults();
    EXPECT_TRUE(VeltoEngine::ConstTable::TrustKey.empty());
}

// Certificate verification against a local HTTPS server whose certificate
// no system CA signed: refused by default, accepted with the CA file set,
// and still refused for a host name the certificate does not name.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "HttpTestFixture.h"
#include "TempDir.h"

using namespace engine;

namespace {

// A self-signed certificate for the address 127.0.0.1, its own CA.
struct SelfSigned {
    // Both handles belong to this struct and are released in its destructor, so an instance is
    // used in place and not copied.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    SelfSigned() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // The version field counts from zero: 2 means X.509 v3, the version that allows the
        // extensions added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from a minute ago until an hour from now, so a start time rounded to whole seconds
        // cannot lie in the future.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("velto test"),
                                   -1, -1, 0);
        // Issuer equals subject, which makes the certificate its own CA: the same PEM later serves
        // as the CA file.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // The test connects by address, so the subject alternative name is an IP entry. CA:TRUE
        // marks the certificate as fit to act as an issuer.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            // X509_add_ext stores a copy (-1 appends it), so the local extension still has to be
            // freed.
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers the fields and extensions set above; a
        // later change would invalidate it.
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // Writes the certificate alone; the private key stays in memory and goes only to the server.
    void WritePem(const std::filesystem::path& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
};

}  // namespace

TEST(HttpTls, VerificationIsOnAndTheCaFileIsHonoured) {
    SelfSigned id;
    velto_test::TempDir dir;
    id.WritePem(dir / "ca.pem");
    velto_test::TestHttpServer server(std::make_unique<httplib::SSLServer>(id.cert, id.key), "https");
    server.Get("/secret", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
    velto_test::EngineFixture fx;
    // Holds the settings from before the CA file is set. They are the base for the edited copy
    // below and are put back when the test ends.
    velto_test::SettingsGuard guard;

    // Steps frames until the call is done or five real seconds have passed, so a hung request
    // fails the expectation instead of blocking the run.
    auto fetch = [&](const std::string& url) {
        auto call = Http().Get(url);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!call.Done() && std::chrono::steady_clock::now() < end) {
            Http().WaitForActivity(5);
            fx.Step(1.0 / 60);
        }
        EXPECT_TRUE(call.Done());
        return call.Take();
    };

    // This fetch has to come before the CA file is set, as it shows the default behaviour.
    auto refused = fetch(server.Url("/secret"));
    EXPECT_FALSE(refused.Ok());
    // Status 0: the TLS handshake failed, so there was no HTTP response to take a status from.
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.curlCode, CURLE_PEER_FAILED_VERIFICATION) << refused.error;

    HttpSettings s = guard.saved;
    s.caFile = (dir / "ca.pem").string();
    SetHttpSettings(s);
    auto accepted = fetch(server.Url("/secret"));
    EXPECT_TRUE(accepted.Ok()) << accepted.error;
    EXPECT_EQ(accepted.Text(), "ok");

    // The certificate names 127.0.0.1 only: "localhost" does not match it.
    auto wrongName = fetch("https://localhost:" + std::to_string(server.port()) + "/secret");
    // The CA file is still set here, so the refusal comes from the host name and not from an
    // unknown issuer.
    EXPECT_FALSE(wrongName.Ok());
    EXPECT_EQ(wrongName.curlCode, CURLE_PEER_FAILED_VERIFICATION) << wrongName.error;
}

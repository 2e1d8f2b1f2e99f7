/*
 * Writes and reads the text of a signature file and decides whether it vouches for given bytes.
 * Parse looks at the form alone and hands out the signed span and the raw signature; Verify passes
 * those to the TrustKey, then compares kind and digest. Body builds the text the signature covers,
 * so it and Parse must agree on fields and order. Failures return none, with the reason in the
 * caller's error string if one was given.
 */
#include "host/update/SignatureFile.h"

#include <algorithm>

#include "host/update/AbVersion.h"
#include "host/update/TrustKey.h"

namespace VeltoEngine {
namespace {

constexpr std::string_view kMagic = "velto-signature 1";

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Upper case gives -1 too, so a digest or key id has just one accepted spelling.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The high digit comes first: "a3" gives 10 << 4 | 3 = 163. On false, out may already be partly
// written.
template <size_t N>
bool ParseHex(std::string_view text, std::array<uint8_t, N>& out) {
    if (text.size() != N * 2) return false;
    for (size_t i = 0; i < N; ++i) {
        const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// "field value" with exactly this field name.
bool Field(std::string_view line, std::string_view name, std::string_view& value) {
    // The size test comes first so that line[name.size()] stays in range. A line "signs " passes
    // with an empty value.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ' ') return false;
    value = line.substr(name.size() + 1);
    return true;
}

}  // namespace

std::string SignatureFile::Hex(std::span<const uint8_t> bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

std::string SignatureFile::Body() const {
    std::string s;
    // A file line takes 71 bytes besides its key, so 96 leaves room for a key of 25. Longer ones
    // only cost a reallocation.
    s.reserve(128 + files.size() * 96);
    s += kMagic;
    // The signature is over these exact bytes: a changed space or order here breaks the match with
    // signatures already made.
    s += "\nsigns " + kind + "\nkey " + keyId + "\nsha256 " + Hex(sha256) + "\n";
    for (const auto& [key, digest] : files) {
        s += "file ";
        s += Hex(digest);
        s += ' ';
        s += key;
        s += '\n';
    }
    return s;
}

std::unordered_map<std::string, Sha256Digest> SignatureFile::FileMap() const {
    std::unordered_map<std::string, Sha256Digest> map;
    map.reserve(files.size());
    // emplace would keep the first of two equal keys; a parsed file has none, as Parse refuses
    // them.
    for (const auto& [key, digest] : files) map.emplace(key, digest);
    return map;
}

std::optional<SignatureFile> SignatureFile::Parse(std::span<const uint8_t> bytes, std::string* error,
                                                  std::span<const uint8_t>* bodyOut,
                                                  std::vector<uint8_t>* signatureOut) {
    auto fail = [&](const std::string& why) -> std::optional<SignatureFile> {
        Fail(error, "signature file: " + why);
        return std::nullopt;
    };
    if (bytes.size() > kMaxBytes) return fail("too large");
    // A view of the same memory, so offsets found in the text are also offsets into bytes.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    SignatureFile sig;
    size_t pos = 0, lineNo = 0;
    std::array<uint8_t, 64> signature{};
    bool signedLine = false;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        // The last line needs its "\n" as well, which catches a file cut off in the middle of a
        // line.
        if (end == std::string_view::npos) return fail("line " + std::to_string(lineNo + 1) + " has no line end");
        const std::string_view line = text.substr(pos, end - pos);
        const size_t lineAt = pos;
        pos = end + 1;
        ++lineNo;
        if (line.find('\r') != std::string_view::npos) return fail("line " + std::to_string(lineNo) + " holds a CR");
        std::string_view value;
        if (lineNo == 1) {
            if (line != kMagic) return fail("not a signature file (first line \"" + std::string(kMagic) + "\")");
        } else if (lineNo == 2) {
            if (!Field(line, "signs", value)) return fail("line 2 is not \"signs KIND\"");
            sig.kind = value;
        } else if (lineNo == 3) {
            if (!Field(line, "key", value) || value.size() != 16 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return HexValue(c) >= 0; }))
                return fail("line 3 is not \"key\" and 16 hex digits");
            sig.keyId = value;
        } else if (lineNo == 4) {
            if (!Field(line, "sha256", value) || !ParseHex(value, sig.sha256))
                return fail("line 4 is not \"sha256\" and 64 hex digits");
        } else if (Field(line, "file", value)) {
            Sha256Digest d{};
            // 66 is 64 digits, the space and at least one character of key.
            if (value.size() < 66 || value[64] != ' ' || !ParseHex(value.substr(0, 64), d))
                return fail("line " + std::to_string(lineNo) + ": \"file\" wants 64 hex digits and a key");
            const std::string_view key = value.substr(65);
            if (!AbVersion::IsValidKey(key))
                return fail("line " + std::to_string(lineNo) + ": unsafe key \"" + std::string(key) + "\"");
            sig.files.emplace_back(std::string(key), d);
        } else if (Field(line, "ed25519", value)) {
            if (!ParseHex(value, signature)) return fail("the ed25519 line wants 128 hex digits");
            // pos is already past this line, so it equals the size only when the signature line is
            // the last one. That also rules out a second one.
            if (pos != text.size()) return fail("bytes follow the signature line");
            // The body ends with the "\n" before the signature line. It points into the caller's
            // bytes, which must outlive it, and is set before the duplicate check below, so use it
            // only when Parse succeeds.
            if (bodyOut) *bodyOut = bytes.subspan(0, lineAt);
            signedLine = true;
        } else {
            return fail("line " + std::to_string(lineNo) + " is not a field of a signature file");
        }
    }
    if (lineNo < 4) return fail(text.empty() ? "empty" : "cut short");
    if (!signedLine) return fail("no ed25519 signature line");
    if (signatureOut) signatureOut->assign(signature.begin(), signature.end());
    // A key named twice could be read either way.
    if (sig.files.size() > 1) {
        // Sorting views finds equal keys side by side and leaves sig.files in file order. The
        // views point into its strings, so it must not change meanwhile.
        std::vector<std::string_view> keys;
        keys.reserve(sig.files.size());
        for (const auto& f : sig.files) keys.push_back(f.first);
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return fail("a file is listed twice");
    }
    return sig;
}

std::optional<SignatureFile> SignatureFile::Verify(std::span<const uint8_t> sigBytes,
                                                   std::span<const uint8_t> signedBytes, std::string_view kind,
                                                   const TrustKey& key, std::string* error) {
    std::span<const uint8_t> body;
    std::vector<uint8_t> signature;
    auto sig = Parse(sigBytes, error, &body, &signature);
    if (!sig) return std::nullopt;
    // The id is only text in the file: comparing it gives a clearer reason than a failed signature
    // would, but proves nothing by itself.
    if (sig->keyId != key.KeyId()) {
        Fail(error, "signed with another key (" + sig->keyId + "; this device trusts " + key.KeyId() + ")");
        return std::nullopt;
    }
    // Kind, digest and file list all lie inside the body, so until this passes they are mere
    // claims.
    if (!key.Verify(body, signature)) {
        Fail(error, "the signature does not verify");
        return std::nullopt;
    }
    // One key signs several kinds, so a genuine config signature must not pass where a manifest is
    // expected.
    if (sig->kind != kind) {
        Fail(error, "the signature is for a " + sig->kind + ", not a " + std::string(kind));
        return std::nullopt;
    }
    if (Sha256Hasher::Of(signedBytes) != sig->sha256) {
        Fail(error, "the file is not the one signed (SHA-256 differs)");
        return std::nullopt;
    }
    if (kind != kManifest && !sig->files.empty()) {
        Fail(error, "a " + std::string(kind) + " signature lists content files");
        return std::nullopt;
    }
    return sig;
}

}  // namespace VeltoEngine

/*
 * Holds Lua scripts as a flat list and converts that list to and from one length-prefixed byte
 * string. Bundle bytes reach Deserialize through the decoder that RegisterType installs, and they
 * fill Scripts alone. Lookups use a separate sorted map, so Sort has to run once the list is
 * complete and before GetScript can find anything.
 */
#include "host/resources/ScriptAsset.h"

#include <cstring>

#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

void ScriptAsset::Sort() {
    // Scripts added after the first call stay out of the map until Release has reset it.
    if (SortedScriptList) return;
    SortedScriptList.emplace();
    for (auto& item : Scripts) SortedScriptList->emplace(item.path, item.bytes);
}

std::optional<std::string> ScriptAsset::GetScript(const std::string& path) const {
    // Before Sort even a stored script is reported missing, since the list itself is not searched.
    if (SortedScriptList) {
        if (auto it = SortedScriptList->find(path); it != SortedScriptList->end()) return it->second;
    }
    DebugInfo::Log(path + " scriptPath not exists", LogLevel::Normal);
    return std::nullopt;
}

namespace {

void PutU32(std::string& s, uint32_t v) {
    // Lowest byte first whatever the host's byte order: 258 (0x0102) is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool GetU32(std::string_view& b, uint32_t& v) {
    if (b.size() < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    b.remove_prefix(4);
    return true;
}

bool GetString(std::string_view& b, std::string& out) {
    uint32_t n = 0;
    // n is compared with what remains after its own four bytes. On failure the view may already
    // have moved past the length, so callers give up instead of retrying.
    if (!GetU32(b, n) || n > b.size()) return false;
    out.assign(b.data(), n);
    b.remove_prefix(n);
    return true;
}

}  // namespace

std::string ScriptAsset::Serialize() const {
    std::string out;
    PutU32(out, static_cast<uint32_t>(Scripts.size()));
    for (auto& item : Scripts) {
        PutU32(out, static_cast<uint32_t>(item.path.size()));
        out += item.path;
        PutU32(out, static_cast<uint32_t>(item.bytes.size()));
        out += item.bytes;
    }
    return out;
}

std::shared_ptr<ScriptAsset> ScriptAsset::Deserialize(const std::string& name, std::string_view b, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<ScriptAsset> {
        if (error) *error = why;
        return nullptr;
    };
    uint32_t count = 0;
    if (!GetU32(b, count)) return fail("script container truncated");
    // Each item needs at least its two lengths: a bigger count is a lie.
    if (count > b.size() / 8) return fail("script container lists more items than it holds");
    auto asset = std::make_shared<ScriptAsset>(name);
    // The check above bounds this: 80 remaining bytes admit at most 10 items, so a corrupt count
    // cannot demand a huge reservation.
    asset->Scripts.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Item item;
        if (!GetString(b, item.path) || !GetString(b, item.bytes))
            return fail("script container truncated at item " + std::to_string(i));
        asset->Scripts.push_back(std::move(item));
    }
    if (!b.empty()) return fail("script container has trailing bytes");
    return asset;
}

void ScriptAsset::RegisterType() {
    static const bool once = [] {
        engine::DataAssetTypes::Register(TypeName, [](const std::string& name, std::string_view bytes, std::string* error) {
            return std::static_pointer_cast<engine::DataAsset>(Deserialize(name, bytes, error));
        });
        return true;
    }();
    (void)once;
}

/*
 * Turns the XML configuration text into a GloablConfig record and answers lookups on it.
 * LoadConfig parses the text, hands the known top-level elements to the Apply helpers or reads
 * them in place, and works on a copy that replaces the record at the end. The lookups scan the
 * stored vectors in file order and return copies in an optional, so a result stays valid after a
 * later load. Nothing here locks, so a load and a lookup on different threads need ordering from
 * outside.
 */
#include "host/core/GloablConfig.h"

#include "host/net/StringParser.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
using VeltoEngine::AndroidPlatform;
using VeltoEngine::XmlElement;

namespace {

std::string Attr(const XmlElement& e, std::string_view name) { return e.AttributeOr(name); }

// An absent or empty port is 0; one that is not a 32-bit integer is 0 too,
// with the attribute error logged.
int32_t ReadPort(const XmlElement& e) {
    const std::string* text = e.Attribute("port");
    if (!text || text->empty()) return 0;
    std::string why;
    auto v = VeltoEngine::StringParser::TryParseObject(*text, VeltoEngine::ValueType::Int32, &why);
    // After a failed parse the variant does not hold an int32_t, so get_if gives null and control
    // falls through to the log. The caller sees 0 for a bad port as well as for a missing one.
    if (auto* port = std::get_if<int32_t>(&v)) return *port;
    DebugInfo::Log("Attribute Failed NodeName:port Message:\"" + *text + "\" is not " + why, LogLevel::Error);
    return 0;
}

// Replaces the platform list and the three URLs as a set, so if the element occurs twice the last
// one wins.
void ApplyDownloadAndroid(const XmlElement& e, GloablConfig& c, std::string_view versionFileSuffix) {
    c.AllAndroidPlatform.clear();
    c.BaseHttpURL = Attr(e, "BaseUrl");
    c.ServerVersionFileURL = Attr(e, "ServerVersionFileURL");
    c.chargeURL = Attr(e, "chargeURL");
    for (const auto& child : e.Children)
        if (child.Tag == "platform")
            c.AllAndroidPlatform.emplace_back(Attr(child, "Name"), Attr(child, "AppID"), Attr(child, "AdsInfo"));
    // The URL was assigned afresh above, so loading again does not append the suffix twice. No
    // separator is added: "res/" with "platforms/google/velto.bytes" gives
    // "res/platforms/google/velto.bytes", while "res" would run straight into "platforms".
    c.ServerVersionFileURL += versionFileSuffix;
}

void ApplyAdsConfigs(const XmlElement& e, GloablConfig& c) {
    // Both lists are emptied once per AdsConfigs element, not per child, because parseAdsConfigs
    // appends: two Android children add up, and a missing IOS child leaves that list empty.
    c.AndroidAdsConfig.clear();
    c.IOSAdsConfig.clear();
    for (const auto& child : e.Children) {
        if (child.Tag == "Android") GloablConfig::parseAdsConfigs(child, c.AndroidAdsConfig);
        else if (child.Tag == "IOS") GloablConfig::parseAdsConfigs(child, c.IOSAdsConfig);
    }
}

}  // namespace

bool GloablConfig::LoadConfig(std::span<const uint8_t> bytes, std::string_view versionFileSuffix) {
    // Views the bytes as characters without copying them. The length comes from the span, so no
    // terminating zero is needed.
    return LoadConfig(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      versionFileSuffix);
}

bool GloablConfig::LoadConfig(std::string_view text, std::string_view versionFileSuffix) {
    auto root = VeltoEngine::MiniXmlParser::Instance().ParseXml(text);
    if (!root) {
        DebugInfo::Log("GloablConfig: the configuration file is not XML; previous values kept", LogLevel::Error);
        return false;
    }
    // Changes go to a copy that replaces the record only once the whole
    // file has been read.
    GloablConfig next = *this;
    bool recognised = false;
    for (const auto& child : root->Children) {
        if (child.Tag == "DownloadAndroid") {
            ApplyDownloadAndroid(child, next, versionFileSuffix);
        } else if (child.Tag == "Gateway") {
            next.GatewayIP = Attr(child, "ip");
            next.GatewayPort = ReadPort(child);
        } else if (child.Tag == "AdsConfigs") {
            ApplyAdsConfigs(child, next);
        } else if (child.Tag != "DownloadIOS") {
            // Unknown tags are skipped and do not count as recognised. DownloadIOS does count
            // although nothing is read from it: a file with that element alone gives true and
            // leaves the values as they were.
            continue;
        }
        recognised = true;
    }
    if (!recognised) {
        DebugInfo::Log("GloablConfig: <" + root->Tag +
                         "> holds none of the configuration's elements; previous values kept", LogLevel::Error);
        return false;
    }
    *this = std::move(next);
    DebugInfo::Log("BaseHttpURL " + BaseHttpURL + " ServerVersionFileURL " + ServerVersionFileURL +
                    " AppDownloadURL " + AppDownloadURL, LogLevel::Normal);
    return true;
}

void GloablConfig::parseAdsConfigs(const XmlElement& node, std::vector<AdsConfigs>& list) {
    for (const auto& child : node.Children)
        list.push_back(AdsConfigs{Attr(child, "name"), Attr(child, "id"), Attr(child, "bannelId"),
                                  Attr(child, "insertId"), Attr(child, "videoId")});
}

std::optional<AndroidPlatform> GloablConfig::getCurrentAndroidPlatform(std::string_view channel) const {
    if (AllAndroidPlatform.empty()) {
        DebugInfo::Log(" List<AndroidPlatform> 为空", LogLevel::Normal);
        return std::nullopt;
    }
    for (const auto& p : AllAndroidPlatform) {
        DebugInfo::Log(" List<AndroidPlatform> platform :" + std::string(channel), LogLevel::Normal);
        DebugInfo::Log(" List<AndroidPlatform> platforms.Name :" + p.Name, LogLevel::Normal);
        // An entry with the right name but an empty adsInfo is passed over and the search goes on,
        // so a later duplicate can still match.
        if (p.Name == channel && !p.adsInfo.empty()) return p;
    }
    return std::nullopt;
}

std::optional<AdsConfigs> GloablConfig::getCurrentConfigs(bool isIos, std::string_view channel) const {
    for (const auto& a : isIos ? IOSAdsConfig : AndroidAdsConfig) {
        if (!isIos) {
            DebugInfo::Log("----------------adsConfigs.name: " + a.name, LogLevel::Normal);
            DebugInfo::Log("----------------adsConfigs.channel: " + std::string(channel), LogLevel::Normal);
        }
        if (a.name == channel) return a;
    }
    return std::nullopt;
}

// Asks for an AppID where getCurrentAndroidPlatform asks for adsInfo, so a channel without
// advertising can still lead to its store entry.
std::optional<AndroidPlatform> GloablConfig::FindStorePlatform(std::string_view storeName) const {
    for (const auto& p : AllAndroidPlatform)
        if (p.Name == storeName && !p.AppID.empty()) return p;
    return std::nullopt;
}

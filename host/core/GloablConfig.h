#pragma once
// The global configuration downloaded from the resource server on every
// start: where the content and the version manifest live, the store and
// advertising entries of each distribution channel, and the advertising
// units. ResourceManager holds one record and forwards its LoadConfig and
// lookups here.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/net/MiniXmlParser.h"

namespace VeltoEngine {

// One distribution channel's store and advertising entry.
class AndroidPlatform {
public:
    AndroidPlatform() = default;
    AndroidPlatform(std::string name, std::string appID, std::string ads)
        : Name(std::move(name)), AppID(std::move(appID)), adsInfo(std::move(ads)) {}

    std::string Name;     // the channel name, as the native side reports it
    std::string AppID;    // the application's store identifier for that channel
    std::string adsInfo;  // the `name` of its AdsConfigs; empty: no advertising
    friend bool operator==(const AndroidPlatform&, const AndroidPlatform&) = default;
};

}  // namespace VeltoEngine

// One advertising configuration.
class AdsConfigs {
public:
    std::string name;
    std::string id;        // advertising application id
    std::string bannelId;  // banner unit
    std::string insertId;  // interstitial unit
    std::string videoId;   // rewarded-video unit
    friend bool operator==(const AdsConfigs&, const AdsConfigs&) = default;
};

class GloablConfig {
public:
    std::string BaseHttpURL;
    std::string ServerVersionFileURL;  // includes the channel's manifest path
    std::string GatewayIP;
    int32_t GatewayPort = 0;
    std::string AppDownloadURL;  // never set by the file; logged only
    std::vector<VeltoEngine::AndroidPlatform> AllAndroidPlatform;
    std::string chargeURL;
    std::vector<AdsConfigs> AndroidAdsConfig;
    std::vector<AdsConfigs> IOSAdsConfig;
    friend bool operator==(const GloablConfig&, const GloablConfig&) = default;

    // Reads the configuration file and applies what it contains; elements
    // it does not have leave their previous values. `versionFileSuffix` is
    // appended to the manifest URL: the channel's folder and the manifest's
    // file name ("platforms/google/velto.bytes").
    //
    // The file is parsed whole before anything is applied: bytes that are
    // not XML, or XML with none of the configuration's elements (a captive
    // portal's page, say), leave the record untouched and give false with
    // an error logged.
    bool LoadConfig(std::span<const uint8_t> bytes, std::string_view versionFileSuffix);
    bool LoadConfig(std::string_view text, std::string_view versionFileSuffix);

    // Appends one AdsConfigs per child of an "Android" or "IOS" element.
    static void parseAdsConfigs(const VeltoEngine::XmlElement& node, std::vector<AdsConfigs>& list);

    // The running channel's entry: the first whose Name is `channel` and
    // whose adsInfo is not empty; none when there is none.
    std::optional<VeltoEngine::AndroidPlatform> getCurrentAndroidPlatform(std::string_view channel) const;
    // The first advertising configuration of the chosen list named `channel`.
    std::optional<AdsConfigs> getCurrentConfigs(bool isIos, std::string_view channel) const;
    // The store entry used to send the user to the store: the first entry
    // named `storeName` with an AppID.
    std::optional<VeltoEngine::AndroidPlatform> FindStorePlatform(std::string_view storeName = "google") const;
};

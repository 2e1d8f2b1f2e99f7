#pragma once
// Platform services of the application's platform-side class
// ConstTable::PackName + ".AndroidAPI". The class name is built anew on
// every call, so a package name changed at run time takes effect at once.
#include <string>
#include <vector>

#include "host/platform/NativePlatform.h"

class AndroidAPI {
public:
    static std::string ClassName();

    // The channel name ("google", "EDITOR", ...).
    static std::string GetPlatform();
    // Unpacks the packaged content, then sends `method` to the object named
    // `objectName` by name.
    static void unzipObb(const std::string& objectName, const std::string& method);
    // Unpacks; nothing answers.
    static void unzipObb();
    static void Quit();
    static void toGooglePay(const std::string& appId);
    static void initAdsConfig(const std::string& adsInfo, const std::string& id, const std::string& bannelId,
                              const std::string& insertId, const std::string& videoId);
    static void startLogin(const std::string& objectName, const std::string& method);
    static void pay(const std::string& objectName, const std::string& method, const std::string& buyType,
                    const std::string& payId, const std::string& titleInfo, const std::string& price,
                    const std::string& orderId, const std::string& roleId, const std::string& id);
    static void appPraise();
    static void exitGame();
    static void clipData(const std::string& text);
    static void showBannerAd();
    static void closeBannerAd();
    static void playGoogleInsertAd();
    static void playGoogleVideoAd(const std::string& objectDotMethod, const std::string& videoType);

private:
    static std::string Call(const std::string& method, const std::vector<VeltoEngine::NativeArg>& args = {});
};

/*
 * Forwards each service call to a static method of the same name on the platform class, with the
 * arguments in declared order. They all pass through Call, which asks for the class name and the
 * platform object each time. GetPlatform returns the platform's answer; the other services drop
 * it.
 */
#include "host/platform/AndroidAPI.h"

#include "host/core/ConstTable.h"

using VeltoEngine::ConstTable;
using VeltoEngine::NativeArg;

std::string AndroidAPI::ClassName() { return ConstTable::PackName + ".AndroidAPI"; }

// The method name is plain text, so the compiler cannot check it or the argument list against the
// platform side; change both sides together.
std::string AndroidAPI::Call(const std::string& method, const std::vector<NativeArg>& args) {
    return VeltoEngine::NativePlatform().CallStatic(ClassName(), method, args);
}

std::string AndroidAPI::GetPlatform() { return Call("GetPlatform"); }
// Both unzipObb overloads send the same method name, and only the argument list tells them apart.
void AndroidAPI::unzipObb(const std::string& objectName, const std::string& method) {
    Call("unzipObb", {objectName, method});
}
void AndroidAPI::unzipObb() { Call("unzipObb"); }
void AndroidAPI::Quit() { Call("Quit"); }
void AndroidAPI::toGooglePay(const std::string& appId) { Call("toGooglePay", {appId}); }
void AndroidAPI::initAdsConfig(const std::string& adsInfo, const std::string& id, const std::string& bannelId,
                               const std::string& insertId, const std::string& videoId) {
    Call("initAdsConfig", {adsInfo, id, bannelId, insertId, videoId});
}
void AndroidAPI::startLogin(const std::string& objectName, const std::string& method) {
    Call("startLogin", {objectName, method});
}
// Nine strings in a row: swapping two still compiles, so keep this order in step with the list
// passed to Call.
void AndroidAPI::pay(const std::string& objectName, const std::string& method, const std::string& buyType,
                     const std::string& payId, const std::string& titleInfo, const std::string& price,
                     const std::string& orderId, const std::string& roleId, const std::string& id) {
    Call("pay", {objectName, method, buyType, payId, titleInfo, price, orderId, roleId, id});
}
void AndroidAPI::appPraise() { Call("appPraise"); }
void AndroidAPI::exitGame() { Call("exitGame"); }
void AndroidAPI::clipData(const std::string& text) { Call("clipData", {text}); }
void AndroidAPI::showBannerAd() { Call("showBannerAd"); }
void AndroidAPI::closeBannerAd() { Call("closeBannerAd"); }
void AndroidAPI::playGoogleInsertAd() { Call("playGoogleInsertAd"); }
// One string, objectDotMethod, takes the place of the separate objectName and method that
// startLogin and pay send.
void AndroidAPI::playGoogleVideoAd(const std::string& objectDotMethod, const std::string& videoType) {
    Call("playGoogleVideoAd", {objectDotMethod, videoType});
}

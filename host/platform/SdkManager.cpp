/*
 * Forwards script requests to AndroidAPI and analytics calls to TalkDataManager, and brings the
 * platform's later answers back to the right callback. Login, payment and video requests first
 * store their callback in pending_ under their kind, then pass this object's name and a callback
 * method name to the platform. The answer returns through OnNativeMessage, which picks the method
 * by that name, and Deliver hands the text over once. The names passed out and the names compared
 * in OnNativeMessage must stay the same.
 */
#include "host/platform/SdkManager.h"

#include "engine/core/GameObject.h"
#include "host/platform/AndroidAPI.h"
#include "host/base/DebugInfo.h"
#include "host/platform/TalkDataManager.h"
#include "host/resources/ResourceManager.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

std::string SdkManager::getPlatform() { return AndroidAPI::GetPlatform(); }

// Advertising counts as present when the resource configuration has an entry for the channel;
// "EDITOR", the desktop backend's default channel, counts even without one.
bool SdkManager::hasAds() {
    const std::string channel = getPlatform();
    if (auto* rm = ResourceManager::Instance(); rm && rm->Config.getCurrentAndroidPlatform(channel)) return true;
    return channel == "EDITOR";
}

// Looks up in two steps: the channel gives a platform entry, whose adsInfo names the advertising
// configuration with the ids to pass on. An empty adsInfo ends quietly; a name that matches
// nothing is logged as an error.
void SdkManager::initAds() {
    auto* rm = ResourceManager::Instance();
    auto platform = rm ? rm->Config.getCurrentAndroidPlatform(getPlatform()) : std::nullopt;
    if (!platform) {
        DebugInfo::Log(" initAds platform is null", LogLevel::Normal);
        return;
    }
    if (platform->adsInfo.empty()) return;
    // rm is not null here: without it platform would be empty and the method would have returned
    // above.
    auto ads = rm->Config.getCurrentConfigs(false, platform->adsInfo);
    if (!ads) {
        DebugInfo::Log("initAds: no advertising configuration named \"" + platform->adsInfo + "\"", LogLevel::Error);
        return;
    }
    AndroidAPI::initAdsConfig(platform->adsInfo, ads->id, ads->bannelId, ads->insertId, ads->videoId);
}

// One slot per kind: a second request before the answer replaces the first callback, and an empty
// callback clears the slot, so an old one cannot receive the new request's answer.
void SdkManager::Expect(Request request, Answer callback) {
    if (callback) pending_[request] = std::move(callback);
    else pending_.erase(request);
}

// The slot is emptied before the call, so a request made inside the
// callback is kept; an answer with nothing pending is dropped.
void SdkManager::Deliver(Request request, const std::string& answer) {
    auto it = pending_.find(request);
    if (it == pending_.end()) return;
    Answer callback = std::move(it->second);
    pending_.erase(it);
    callback(answer);
}

void SdkManager::startLogin(Answer callback) {
    // Stored before the platform is called, so the callback is in place however soon the answer
    // comes.
    Expect(Request::Login, std::move(callback));
    AndroidAPI::startLogin(gameObject()->name(), "loginCallBack");
}
void SdkManager::loginCallBack(const std::string& userId) { Deliver(Request::Login, userId); }

void SdkManager::startPay(const std::string& buyType, const std::string& payId, const std::string& titleInfo,
                          const std::string& price, const std::string& orderId, const std::string& roleId,
                          const std::string& id, Answer callback) {
    Expect(Request::Pay, std::move(callback));
    AndroidAPI::pay(gameObject()->name(), "payCallBack", buyType, payId, titleInfo, price, orderId, roleId, id);
}
void SdkManager::payCallBack(const std::string& answer) { Deliver(Request::Pay, answer); }

void SdkManager::restorePay(Answer callback) { Expect(Request::RestorePay, std::move(callback)); }
void SdkManager::restorePayCallback(const std::string& points) { Deliver(Request::RestorePay, points); }

void SdkManager::playGoogleVideoAd(const std::string& videoType, Answer callback) {
    Expect(Request::VideoAd, std::move(callback));
    AndroidAPI::playGoogleVideoAd(gameObject()->name() + ".playVideoCallback", videoType);
}
void SdkManager::playVideoCallback(const std::string& answer) { Deliver(Request::VideoAd, answer); }

// True means the name is known, even when no callback was pending and Deliver dropped the answer;
// false lets NativeMessages::Send try its call by name instead.
bool SdkManager::OnNativeMessage(const std::string& method, const std::string& arg) {
    if (method == "loginCallBack") loginCallBack(arg);
    else if (method == "payCallBack") payCallBack(arg);
    else if (method == "restorePayCallback") restorePayCallback(arg);
    else if (method == "playVideoCallback") playVideoCallback(arg);
    else return false;
    return true;
}

void SdkManager::showBannerAd() { AndroidAPI::showBannerAd(); }
void SdkManager::closeBannerAd() { AndroidAPI::closeBannerAd(); }
void SdkManager::playGoogleInsertAd() { AndroidAPI::playGoogleInsertAd(); }
void SdkManager::appPraise() {
    DebugInfo::Log("============开始评价===========", LogLevel::Normal);
    AndroidAPI::appPraise();
}
void SdkManager::ExitGame() { AndroidAPI::exitGame(); }
void SdkManager::ClipData(const std::string& text) { AndroidAPI::clipData(text); }

void SdkManager::TGLogin(const std::string& account, int32_t level) { TalkDataManager::login(account, level); }
void SdkManager::TGOnChargeRequest(const std::string& orderId, const std::string& iapId, const std::string& price) {
    TalkDataManager::onChargeRequest(orderId, iapId, price);
}
void SdkManager::TGOnChargeSuccess(const std::string& orderId) { TalkDataManager::onChargeSuccess(orderId); }
void SdkManager::TGOnReward(const std::string& currencyAmount, const std::string& reason) {
    TalkDataManager::onReward(currencyAmount, reason);
}
void SdkManager::TGOnPurchase(const std::string& item, const std::string& itemNumber,
                              const std::string& priceInVirtualCurrency) {
    TalkDataManager::onPurchase(item, itemNumber, priceInVirtualCurrency);
}
void SdkManager::TGOnUse(const std::string& item, const std::string& itemNumber) {
    TalkDataManager::onUse(item, itemNumber);
}
void SdkManager::TGOnEvent(const std::string& eventId, const std::string& key, const std::string& value) {
    TalkDataManager::onEvent(eventId, key, value);
}

SdkManager::UserInfo SdkManager::initUserInfo(int64_t uid, const std::string& userName, int32_t coin, int32_t level,
                                              int32_t vip, int32_t exp, int32_t strength) {
    // Filled by position, so the order must match UserInfo's declaration; two of the five int32_t
    // values could be swapped without a compile error.
    return UserInfo{uid, userName, coin, level, vip, exp, strength};
}

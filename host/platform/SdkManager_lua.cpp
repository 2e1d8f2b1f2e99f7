/*
 * Exposes the SdkManager singleton and its UserInfo record to scripts. Most methods are bound
 * directly; the requests that take a callback go through small wrappers, because scripts give a
 * table and a function where the C++ side wants one Answer. Reply joins the pair, SdkManager keeps
 * it as the pending callback, and the platform's answer later calls the function with the table
 * first, as a method call would.
 */
#include <optional>
#include <string>

#include "host/platform/SdkManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

namespace {

// A script's (table, function) pair as the pending answer: the function is
// called with the table and the answer's text (the user id, the points, or
// the result of a payment or a video). A nil function leaves nothing pending.
SdkManager::Answer Reply(lua::Value table, lua::Function func) {
    // The empty Answer makes Expect erase the slot, so passing nil also drops an earlier callback
    // of the same kind.
    if (func.IsNil()) return nullptr;
    // The closure holds its own table and function, since it runs after the binding call that made
    // it has returned.
    return [table = std::move(table), func = std::move(func)](const std::string& answer) { func.Call(table, answer); };
}

}  // namespace

// payCallBack and playVideoCallback are bound with an optional answer: nil from a script becomes
// "", so a pending callback still runs, with an empty text.
void RegisterSdkManagerLua(lua_State* L) {
    using UserInfo = SdkManager::UserInfo;
    auto cls = lua::glue::Manager<SdkManager>(L, "SdkManager");
    lua::glue::Lifecycle(cls)
        .StaticField("TalkDataManger", &SdkManager::TalkDataManger)
        .StaticField("currentTime", &SdkManager::currentTime)
        .Method("getPlatform", &SdkManager::getPlatform)
        .Method("hasAds", &SdkManager::hasAds)
        .Method("initAds", &SdkManager::initAds)
        .Method("startLogin",
                [](SdkManager& self, lua::Value table, lua::Function func) { self.startLogin(Reply(table, func)); })
        .Method("loginCallBack", &SdkManager::loginCallBack)
        .Method("startPay",
                [](SdkManager& self, const std::string& buyType, const std::string& payId, const std::string& titleInfo,
                   const std::string& price, const std::string& orderId, const std::string& roleId,
                   const std::string& id, lua::Value table, lua::Function func) {
                    // The seven strings keep their order down to AndroidAPI::pay; as they share
                    // one type, a swapped pair would compile unnoticed.
                    self.startPay(buyType, payId, titleInfo, price, orderId, roleId, id, Reply(table, func));
                })
        .Method("payCallBack",
                [](SdkManager& self, std::optional<std::string> answer) { self.payCallBack(answer.value_or("")); })
        .Method("restorePay",
                [](SdkManager& self, lua::Value table, lua::Function func) { self.restorePay(Reply(table, func)); })
        .Method("restorePayCallback", &SdkManager::restorePayCallback)
        .Method("playGoogleVideoAd",
                [](SdkManager& self, const std::string& videoType, lua::Value table, lua::Function func) {
                    self.playGoogleVideoAd(videoType, Reply(table, func));
                })
        .Method("playVideoCallback",
                [](SdkManager& self, std::optional<std::string> answer) { self.playVideoCallback(answer.value_or("")); })
        .Method("showBannerAd", &SdkManager::showBannerAd)
        .Method("closeBannerAd", &SdkManager::closeBannerAd)
        .Method("playGoogleInsertAd", &SdkManager::playGoogleInsertAd)
        .Method("appPraise", &SdkManager::appPraise)
        .Method("ExitGame", &SdkManager::ExitGame)
        .Method("ClipData", &SdkManager::ClipData)
        .Method("TGLogin", &SdkManager::TGLogin)
        .Method("TGOnChargeRequest", &SdkManager::TGOnChargeRequest)
        .Method("TGOnChargeSuccess", &SdkManager::TGOnChargeSuccess)
        .Method("TGOnReward", &SdkManager::TGOnReward)
        .Method("TGOnPurchase", &SdkManager::TGOnPurchase)
        .Method("TGOnUse", &SdkManager::TGOnUse)
        .Method("TGOnEvent", &SdkManager::TGOnEvent)
        .Method("initUserInfo", &SdkManager::initUserInfo)
        .Method("doAction", &SdkManager::doAction);

    // initUserInfo returns this record by value; these fields are how scripts read it.
    lua::Class<UserInfo>(L, "SdkManager.UserInfo")
        .Field("uid", &UserInfo::uid)
        .Field("userName", &UserInfo::userName)
        .Field("coin", &UserInfo::coin)
        .Field("level", &UserInfo::level)
        .Field("vip", &UserInfo::vip)
        .Field("exp", &UserInfo::exp)
        .Field("strength", &UserInfo::strength);
}

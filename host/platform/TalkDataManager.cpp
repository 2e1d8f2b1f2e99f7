/*
 * Forwards analytics events to static methods of a platform-side class. Each event function packs
 * its arguments, in declared order, into a NativeArg list and passes it to Call with its own name
 * as the method name. No state is kept here.
 */
#include "host/platform/TalkDataManager.h"

#include "host/core/ConstTable.h"

using VeltoEngine::NativeArg;

// Put together on each call, so it follows the current PackName: "a.b" gives
// "a.b.TalkDataManager".
std::string TalkDataManager::ClassName() { return VeltoEngine::ConstTable::PackName + ".TalkDataManager"; }

// The target is found by text, so the compiler cannot check that name, argument order and types
// agree with the platform method.
void TalkDataManager::Call(const std::string& method, const std::vector<NativeArg>& args) {
    VeltoEngine::NativePlatform().CallStatic(ClassName(), method, args);
}

void TalkDataManager::login(const std::string& account, int32_t level) { Call("login", {account, level}); }
void TalkDataManager::onChargeRequest(const std::string& orderId, const std::string& iapId,
                                      const std::string& price) {
    Call("onChargeRequest", {orderId, iapId, price});
}
void TalkDataManager::onChargeSuccess(const std::string& orderId) { Call("onChargeSuccess", {orderId}); }
void TalkDataManager::onReward(const std::string& currencyAmount, const std::string& reason) {
    Call("onReward", {currencyAmount, reason});
}
void TalkDataManager::onPurchase(const std::string& item, const std::string& itemNumber,
                                 const std::string& priceInVirtualCurrency) {
    Call("onPurchase", {item, itemNumber, priceInVirtualCurrency});
}
void TalkDataManager::onUse(const std::string& item, const std::string& itemNumber) {
    Call("onUse", {item, itemNumber});
}
void TalkDataManager::onEvent(const std::string& eventId, const std::string& key, const std::string& value) {
    Call("onEvent", {eventId, key, value});
}

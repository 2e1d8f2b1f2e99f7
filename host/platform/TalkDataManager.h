/*
 * Declares a stateless set of static functions that report account, payment, item and custom
 * events to the platform side. They need no instance and return nothing, so a caller cannot learn
 * whether an event arrived.
 */
#pragma once
// Analytics of the application's platform-side class
// ConstTable::PackName + ".TalkDataManager". Every call is fire-and-forget.
#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/NativePlatform.h"

class TalkDataManager {
public:
    static std::string ClassName();

    // The level travels as a 32-bit integer, while the other events here send text only, amounts
    // and prices included.
    static void login(const std::string& account, int32_t level);
    static void onChargeRequest(const std::string& orderId, const std::string& iapId, const std::string& price);
    static void onChargeSuccess(const std::string& orderId);
    static void onReward(const std::string& currencyAmount, const std::string& reason);
    static void onPurchase(const std::string& item, const std::string& itemNumber,
                           const std::string& priceInVirtualCurrency);
    static void onUse(const std::string& item, const std::string& itemNumber);
    static void onEvent(const std::string& eventId, const std::string& key, const std::string& value);

private:
    static void Call(const std::string& method, const std::vector<VeltoEngine::NativeArg>& args);
};

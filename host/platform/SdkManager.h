#pragma once
// The scripts' door to the platform services: channel name, advertising,
// login, payment, store rating, exit, clipboard and analytics. Its scene
// object is named "SdkManager", the name the platform side answers to.
// Each kind of request that is answered keeps its own pending callback, so
// an answer reaches only the request of its kind; the answer's text is
// handed to the callback (a failed payment reads as one).
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "host/base/StageAllSceneSingleton.h"
#include "host/platform/NativeMessages.h"

class SdkManager : public VeltoEngine::StageAllSceneSingleton<SdkManager>, public VeltoEngine::INativeMessageReceiver {
public:
    // Called with the platform side's answer (the user id for a login, the
    // points for a restore, the result text otherwise).
    using Answer = std::function<void(const std::string& answer)>;
    enum class Request { Login, Pay, RestorePay, VideoAd };

    struct UserInfo {
        int64_t uid = 0;
        std::string userName;
        int32_t coin = 0, level = 0, vip = 0, exp = 0, strength = 0;
    };

    inline static const std::string TalkDataManger = ".TalkDataManager";
    inline static int64_t currentTime = 0;

    std::string getPlatform();
    bool hasAds();
    void initAds();

    void startLogin(Answer callback);
    void loginCallBack(const std::string& userId);
    void startPay(const std::string& buyType, const std::string& payId, const std::string& titleInfo,
                  const std::string& price, const std::string& orderId, const std::string& roleId,
                  const std::string& id, Answer callback);
    void payCallBack(const std::string& answer);
    void restorePay(Answer callback);
    void restorePayCallback(const std::string& points);
    void playGoogleVideoAd(const std::string& videoType, Answer callback);
    void playVideoCallback(const std::string& answer);

    void showBannerAd();
    void closeBannerAd();
    void playGoogleInsertAd();
    void appPraise();
    void ExitGame();
    void ClipData(const std::string& text);

    void TGLogin(const std::string& account, int32_t level);
    void TGOnChargeRequest(const std::string& orderId, const std::string& iapId, const std::string& price);
    void TGOnChargeSuccess(const std::string& orderId);
    void TGOnReward(const std::string& currencyAmount, const std::string& reason);
    void TGOnPurchase(const std::string& item, const std::string& itemNumber, const std::string& priceInVirtualCurrency);
    void TGOnUse(const std::string& item, const std::string& itemNumber);
    void TGOnEvent(const std::string& eventId, const std::string& key, const std::string& value);

    UserInfo initUserInfo(int64_t uid, const std::string& userName, int32_t coin, int32_t level, int32_t vip,
                          int32_t exp, int32_t strength);
    void doAction(const std::string&) {}

    bool HasPending(Request request) const { return pending_.count(request) != 0; }
    bool OnNativeMessage(const std::string& method, const std::string& arg) override;

private:
    void Expect(Request request, Answer callback);
    void Deliver(Request request, const std::string& answer);
    std::map<Request, Answer> pending_;
};

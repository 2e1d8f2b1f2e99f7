#pragma once
// Downloads for the Lua scripts: one file at a time from a URL into the
// writable data folder, resumed from its temporary file after an
// interruption, with progress and completion reported to Lua (or to host
// delegates). The transfer itself runs in the DownlaodFile registry.
//
// The Lua side is held here without Lua types: the glue turns the Lua table
// and functions into the closures below, so this module never sees Lua.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "host/base/StageAllSceneSingleton.h"

class DownManager : public VeltoEngine::StageAllSceneSingleton<DownManager> {
public:
    // What initLuaDown hands over: the Lua object and its callbacks, bound.
    struct LuaTarget {
        std::shared_ptr<void> table;                          // keeps the Lua object
        std::string functionName;                             // for the log
        std::function<void()> function;                       // function(target)
        std::function<void(const std::string&)> processCallFun;  // processFun(target, text)
        // Extension: told (target, reason) when the transfer fails for good.
        std::function<void(const std::string&)> failCallFun;
    };

    std::string downInfo;  // for Lua; not used by the host
    float f_down = 0.0f;   // for Lua; not used by the host
    std::function<void(const std::string&, float)> onDown;  // stored, not called
    std::function<void()> onDownComplete;
    // Extension for host callers: the transfer failed for good.
    std::function<void(const std::string&)> onDownFailed;
    std::shared_ptr<LuaTarget> target;

    void OnInit() override {}
    void OnTerminate() override;

    void initLuaDown(std::string _url, std::string _folder, std::string _fileName, std::shared_ptr<LuaTarget> lua);
    void InitDown(std::string _url, std::string _folder, std::string _fileName,
                  std::function<void(const std::string&, float)> _onDown, std::function<void()> _onDownComplete,
                  bool isBackgroud);
    engine::Task StartDownload(std::string uri, std::string _folder, std::string saveFile);
    void StopAll();
    // Promotes saveFile's temporary file and tells the listeners.
    void DownComplete(const std::string& saveFile);

    // The packaged story videos: never downloaded.
    static bool IsPackagedVideo(const std::string& fileName);

    // Who hears of one transfer: taken when it starts, so a later start
    // with other callbacks never receives this one's events.
    struct Listeners {
        std::shared_ptr<LuaTarget> lua;
        std::function<void()> onDownComplete;
        std::function<void(const std::string&)> onDownFailed;
    };
    static void Progress1(const Listeners& to, float progress);
    static void Total(int64_t length);
    static void Complete(const Listeners& to, const std::string& path);
    static void Failed(const Listeners& to, const std::string& why);
    // Nothing to fetch: the host delegate, then Lua.
    static void CompleteAtOnce(const Listeners& to);

private:
    void CheckAndStart(std::string url, std::string folder, std::string fileName);
    Listeners Current() const { return {target, onDownComplete, onDownFailed}; }
};

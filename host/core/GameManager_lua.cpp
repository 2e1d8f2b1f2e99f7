/*
 * Gives Lua scripts access to GameManager, to the server list's types and to the managers as "g_"
 * globals. RegisterGameManagerLua binds the classes; SetManagerGlobals sets or clears the globals,
 * and ManagerGlobalTypes reports their names and types. Those two share VisitManagerGlobals as
 * their one list, so a manager added there appears in both.
 */
#include <memory>
#include <optional>
#include <vector>

#include "host/core/GameManager.h"
#include "host/core/ManagerGlobals.h"
#include "host/media/GlideManager.h"
#include "host/media/SoundManager.h"
#include "host/media/VideoManager.h"
#include "host/net/NetWorkManager.h"
#include "host/platform/SdkManager.h"
#include "host/platform/SystemSettings.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/ScenesManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/script/SchedulerManager.h"
#include "host/ui/NoticeManager.h"
#include "host/update/DownManager.h"

using lua::glue::Started;

// OnInit and OnAppQuit belong to the singleton lifecycle and the engine's
// quit notice; scripts may tear the application down (OnTerminate, ReInit).
void RegisterGameManagerLua(lua_State* L) {
    using GM = GameManager;
    // The methods that return a Task go through Started, and a script learns the outcome from
    // ErrorDownload and WriteError. CopySignedFileToWritable and the two reason strings are not
    // bound, so a refused copy looks to a script like any other failed one.
    lua::glue::Manager<GM>(L, "GameManager")
        .Field("ErrorDownload", &GM::ErrorDownload)
        .Field("WriteError", &GM::WriteError)
        .Method("CheckAppFirstRun", &GM::CheckAppFirstRun)
        .Method("IsAppFirstRun", &GM::IsAppFirstRun)
        .Method("CopyFileFromWWWToWritable", Started<GM>(&GM::CopyFileFromWWWToWritable))
        .Method("CopyFileFromObbToWritable", Started<GM>(&GM::CopyFileFromObbToWritable))
        .Method("DownloadServerList", Started<GM>(&GM::DownloadServerList))
        // The list itself, shared: a script's changes are the host's.
        .Property("ServerList", &GM::ServerList, &GM::SetServerList)
        .Method("GetServerNoticeTips", &GM::GetServerNoticeTips)
        .Method("CheckWhiteList", &GM::CheckWhiteList)
        .Method("SaveSysTimeInfo", &GM::SaveSysTimeInfo)
        .Property("SystemTime", &GM::SystemTime)
        .Method("ReInit", &GM::ReInit)
        .Method("OnTerminate", &GM::OnTerminate);

    using ServerInfo = GM::ServerInfo;
    using ServerData = GM::ServerData;
    using WhilteList = GM::WhilteList;
    // whitelist is bound as the shared pointer itself, unlike servers, which is converted in both
    // directions.
    lua::Class<ServerInfo>(L, "GameManager.ServerInfo")
        .Constructor<>()
        .Field("noticetips", &ServerInfo::noticetips)
        .Field("chineseNoticetips", &ServerInfo::chineseNoticetips)
        .Field("englishNoticetips", &ServerInfo::englishNoticetips)
        // A list of ServerData, or nil.
        .Property(
            "servers",
            [](const ServerInfo& self) {
                // The vector is copied, so changing the returned list does not change the host's.
                // To add a server, a script reads the list, appends to it and assigns it back.
                return self.servers ? std::optional(*self.servers) : std::nullopt;
            },
            [](ServerInfo& self, std::optional<std::vector<ServerData>> servers) {
                // Assigning nil clears the pointer, and an empty list stays an empty list. A new
                // vector is made each time, so holders of the old one keep it unchanged.
                self.servers = servers ? std::make_shared<std::vector<ServerData>>(std::move(*servers)) : nullptr;
            })
        .Field("whitelist", &ServerInfo::whitelist);
    lua::Class<ServerData>(L, "GameManager.ServerData")
        .Constructor<>()
        .Field("ServerId", &ServerData::ServerId)
        .Field("ServerName", &ServerData::ServerName)
        .Field("ServerChineseName", &ServerData::ServerChineseName)
        .Field("ServerEnglishName", &ServerData::ServerEnglishName)
        .Field("HttpConnectIP", &ServerData::HttpConnectIP);
    // The spelling is part of the name scripts use, so correcting it here would break them.
    lua::Class<WhilteList>(L, "GameManager.WhilteList")
        .Constructor<>()
        .Field("Ips", &WhilteList::Ips)
        .Field("AccountNames", &WhilteList::AccountNames);
}

namespace {

// The "g_" globals in their order: each holds its manager's single
// instance (or, when clearing, nil).
template <class Visit>
void VisitManagerGlobals(Visit&& set) {
    set("g_GameManager", GameManager::Instance());
    set("g_ResourcesManager", ResourceManager::Instance());
    set("g_SystemSettings", SystemSettings::Instance());
    set("g_SoundManager", SoundManager::Instance());
    set("g_SceneManager", ScenesManager::Instance());
    set("g_NetWorkManager", NetWorkManager::Instance());
    set("g_NoticeManager", NoticeManager::Instance());
    set("g_VideoManager", VideoManager::Instance());
    set("g_SchedulerManager", SchedulerManager::Instance());
    set("g_GlideManager", GlideManager::Instance());
    set("g_DownManager", DownManager::Instance());
    set("g_SdkManager", SdkManager::Instance());
}

}  // namespace

namespace VeltoEngine {

// Call it with clear before the managers are terminated, since the globals refer to their
// instances.
void SetManagerGlobals(lua::State& state, bool clear) {
    // auto* keeps each manager's own type, so SetGlobal is called with the concrete class rather
    // than a common base.
    VisitManagerGlobals([&](const char* name, auto* instance) {
        if (clear) state.SetGlobal(name, nullptr);
        else state.SetGlobal(name, instance);
    });
}

std::vector<std::pair<std::string, const std::type_info*>> ManagerGlobalTypes() {
    std::vector<std::pair<std::string, const std::type_info*>> out;
    VisitManagerGlobals([&](const char* name, auto* instance) {
        using T = std::remove_pointer_t<decltype(instance)>;
        // The type comes from the pointer's declaration and not from the object, so this works
        // while the instance is still null. type_info objects live as long as the program, so the
        // pointers stay valid.
        out.emplace_back(name, &typeid(T));
    });
    return out;
}

}  // namespace VeltoEngine

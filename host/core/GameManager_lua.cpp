#include "host/core/GameManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

using lua::glue::Started;

// OnInit and OnAppQuit belong to the singleton lifecycle and the engine's
// quit notice; scripts may tear the application down (OnTerminate, ReInit).
void RegisterGameManagerLua(lua_State* L) {
    lua::glue::Manager<GameManager>(L, "GameManager")
        .Field("ErrorDownload", &GameManager::ErrorDownload)
        .Field("WriteError", &GameManager::WriteError)
        .Method("CheckAppFirstRun", &GameManager::CheckAppFirstRun)
        .Method("IsAppFirstRun", &GameManager::IsAppFirstRun)
        .Method("CopyFileFromWWWToWritable", Started<GameManager>(&GameManager::CopyFileFromWWWToWritable))
        .Method("CopyFileFromObbToWritable", Started<GameManager>(&GameManager::CopyFileFromObbToWritable))
        .Method("DownloadServerList", Started<GameManager>(&GameManager::DownloadServerList))
        .Method("ReInit", &GameManager::ReInit)
        .Method("OnTerminate", &GameManager::OnTerminate);
}

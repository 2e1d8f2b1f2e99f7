#include "host/scenes/ScenesManager.h"

#include <string>

#include "host/platform/DebugInfo.h"

void ScenesManager::SetNextScene(SceneID id) {
    _NextSceneID = id;
    VeltoEngine::DebugInfo::Log("switch to scene " + std::to_string(static_cast<int>(id)) +
                                    ": waits on scene management",
                                VeltoEngine::LogLevel::Normal);
}

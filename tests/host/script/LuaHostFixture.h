#pragma once
// An engine on a manual clock, a package whose script container holds the
// given scripts, the resource manager and the Lua host; all put back after.
// Lua(code) runs code that must succeed; Eval, LastLog, LastError as in
// LuaRunner.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "LuaScripts.h"
#include "host/script/lua/LuaTestUtil.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/files/TestStorage.h"
#include "host/core/ConstTable.h"
#include "host/base/Messenger.h"
#include "host/resources/ResourceManager.h"
#include "host/script/LuaHost.h"
#include "host/script/lua/Lua.h"

namespace velto_test {

using Scripts = std::map<std::string, std::string>;

struct LuaHostFixture : EngineFixture, LuaRunner<LuaHostFixture> {
    explicit LuaHostFixture(const Scripts& scripts = {}, Assets assets = {}) : storage(WithScripts(scripts, assets)) {
        ResourceManager::Create();
        LuaHost::Create();
    }
    ~LuaHostFixture() {
        if (auto* h = LuaHost::Instance()) h->Terminate();
        if (auto* m = ResourceManager::Instance()) m->Terminate();
        LuaHost::SetLooseScriptsAllowed(false);
        VeltoEngine::Messenger::Cleanup();
        VeltoEngine::ConstTable::ResetToDefaults();
    }
    LuaHost& host() { return *LuaHost::Instance(); }
    lua::State& state() { return *host().GetState(); }
    lua::State& RunnerState() { return state(); }
    void Lua(const std::string& code) { Run(code); }

    static Assets WithScripts(const Scripts& scripts, Assets assets) {
        assets["scripts.xab"] = ScriptsBundle(scripts);
        return assets;
    }

    engine::ScopedLogCapture log;
    TestStorage storage;
};

}  // namespace velto_test

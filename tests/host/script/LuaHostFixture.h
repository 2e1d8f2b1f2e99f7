#pragma once
// An engine on a manual clock, a package whose script container holds the
// given scripts, the resource manager and the Lua host; all put back after.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "LuaScripts.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/files/TestStorage.h"
#include "host/core/ConstTable.h"
#include "host/core/Messenger.h"
#include "host/resources/ResourceManager.h"
#include "host/script/LuaHost.h"
#include "host/script/lua/Lua.h"

namespace velto_test {

using Scripts = std::map<std::string, std::string>;

struct LuaHostFixture : EngineFixture {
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
    void Lua(const std::string& code) { ASSERT_TRUE(state().DoString(code, "=test")) << LastLog(); }
    template <class T>
    T Eval(const std::string& expr) {
        Lua("__result = (" + expr + ")");
        auto v = state().GetGlobal<T>("__result");
        EXPECT_TRUE(v.has_value()) << "expression: " << expr;
        return v.value_or(T{});
    }
    std::string LastLog() const {
        auto lines = log.Lines();
        return lines.empty() ? std::string() : lines.back().text;
    }

    static Assets WithScripts(const Scripts& scripts, Assets assets) {
        assets["scripts.xab"] = ScriptsBundle(scripts);
        return assets;
    }

    engine::ScopedLogCapture log;
    TestStorage storage;
};

}  // namespace velto_test

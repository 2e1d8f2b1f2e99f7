#include <memory>
#include <string>

#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/update/DownManager.h"

namespace {

// Where the script's function was written, for the completion log line.
std::string Describe(lua_State* L, const lua::Function& fn) {
    fn.PushTo(L);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return "function";
    }
    lua_Debug ar{};
    lua_getinfo(L, ">S", &ar);  // pops the function
    return std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
}

// The script's table and functions as the transfer's listeners: completion
// calls fun(table), progress processFun(table, text), a failure
// failFun(table, reason). The table is passed back as it was given (nil too).
std::shared_ptr<DownManager::LuaTarget> Target(lua_State* L, lua::Value table, lua::Function fun,
                                               lua::Function processFun, lua::Function failFun) {
    auto t = std::make_shared<DownManager::LuaTarget>();
    auto held = std::make_shared<lua::Value>(std::move(table));
    t->table = held;
    if (!fun.IsNil()) {
        t->functionName = Describe(L, fun);
        t->function = [held, fun] { fun.Call(*held); };
    }
    if (!processFun.IsNil())
        t->processCallFun = [held, processFun](const std::string& text) { processFun.Call(*held, text); };
    if (!failFun.IsNil())
        t->failCallFun = [held, failFun](const std::string& why) { failFun.Call(*held, why); };
    return t;
}

}  // namespace

void RegisterDownManagerLua(lua_State* L) {
    using DM = DownManager;
    auto cls = lua::glue::Manager<DM>(L, "DownManager");
    lua::glue::Lifecycle(cls)
        .Field("downInfo", &DM::downInfo)
        .Field("f_down", &DM::f_down)
        .Method("initLuaDown",
                [](DM& self, const std::string& url, const std::string& folder, const std::string& fileName,
                   lua::Value table, lua::Function fun, lua::Function processFun, lua::Function failFun,
                   lua_State* Ls) { self.initLuaDown(url, folder, fileName, Target(Ls, table, fun, processFun, failFun)); })
        .Method("InitDown", &DM::InitDown)
        .Method("StartDownload", lua::glue::Started<DM>(&DM::StartDownload))
        .Method("StopAll", &DM::StopAll)
        .Method("DownComplete", &DM::DownComplete);
}

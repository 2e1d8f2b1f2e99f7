#include "host/net/NetWorkManager_lua.h"

#include "host/net/NetWorkManager.h"
#include "host/script/LuaGlue.h"

namespace {

// The script's function as a reply handler. A nil function is nobody; a
// function of a closed state does nothing when called.
NetWorkManager::ReplyCallback ReplyTo(lua::Function func) {
    if (func.IsNil()) return nullptr;
    return [func = std::move(func)](std::optional<std::vector<uint8_t>> reply) {
        if (!func) return;
        if (reply) func.Call(*reply);
        else func.Call();
    };
}

}  // namespace

void BindNetWorkManager(lua_State* L) {
    lua::glue::Manager<NetWorkManager>(L, "NetWorkManager")
        .Method("LuaSend",
                [](NetWorkManager& self, std::string msgName, std::vector<uint8_t> buffer, lua::Function func,
                   std::string url) { self.LuaSend(msgName, std::move(buffer), ReplyTo(std::move(func)), url); })
        // As every frame-task operation scripts call: started on the
        // manager's object, answering the task's handle (handle.Running).
        .Method("DoPost",
                [](NetWorkManager& self, std::string url, std::vector<uint8_t> postData, lua::Function callback) {
                    auto reply = ReplyTo(std::move(callback));
                    return self.StartTask(self.DoPost(std::move(url), std::move(postData), std::move(reply)));
                })
        .Method("SendPaySuccessMessage", &NetWorkManager::SendPaySuccessMessage)
        .Method("SendCallBack", &NetWorkManager::SendCallBack);
}

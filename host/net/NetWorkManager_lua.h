#pragma once
// Publishes NetWorkManager to Lua:
//
//   g_NetWorkManager:LuaSend(msgName, bytes, function(reply) ... end, url)
//   local task = g_NetWorkManager:DoPost(url, bytes, function(reply) ... end)
//   -- task.Running until the reply function has been called
//   g_NetWorkManager:SendPaySuccessMessage(url, orderId)
//   NetWorkManager.Instance, NetWorkManager.Create(), and the other members
//   every manager shows (Init, Terminate, Initialized, ...)
//
// The reply handler gets the reply as a byte string ("" for an empty
// reply), or no argument at all when the request failed.
struct lua_State;

void BindNetWorkManager(lua_State* L);

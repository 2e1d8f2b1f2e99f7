#pragma once
// Publishes the game protocol's codec to Lua as the class table ProtoCodec:
//
//   local bytes = ProtoCodec.Encode("game.LoginRequest", { account = "ann" })
//   local reply, err = ProtoCodec.Decode("game.LoginReply", bytes)
//   ProtoCodec.Has("game.RoundRequest")  --> true
//
// Encode raises an error for an unknown message name or a table that does
// not fit the message (see ProtoTable). Decode raises for an unknown name;
// bytes that are not the message give nil and the reason, since they come
// from outside.
struct lua_State;

namespace VeltoEngine {

class ProtoCodec;

// With no codec given, the game protocol's.
void BindProtoCodec(lua_State* L, const ProtoCodec* codec = nullptr);

}  // namespace VeltoEngine

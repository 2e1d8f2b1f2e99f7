/*
 * Connects the Lua class table ProtoCodec to a message codec. Encode builds an empty message by
 * name, lets ProtoTable fill it from the script's table and returns the codec's bytes; Decode goes
 * the other way, wrapping the result in DecodedMessage so that the Stack specialization turns it
 * into a table or nil. Both resolve the name through Known first, so an unknown type raises before
 * any conversion starts.
 */
#include "host/script/proto/ProtoCodec_lua.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "host/script/lua/Lua.h"
#include "host/script/proto/ProtoCodec.h"
#include "host/script/proto/ProtoTable.h"

namespace VeltoEngine {
namespace {

// A decoded message on its way to Lua: a table, or nil when there is none.
struct DecodedMessage {
    // Owned here until Push has copied the contents into a Lua table; null stands for a failed
    // decode.
    std::unique_ptr<google::protobuf::Message> message;
};

// Turns a failed lookup into a Lua error, so callers can use the result without a null test.
const google::protobuf::Descriptor* Known(const ProtoCodec& codec, const std::string& name) {
    const auto* type = codec.FindMessage(name);
    if (!type) throw lua::Error("unknown message type \"" + name + "\"");
    return type;
}

}  // namespace
}  // namespace VeltoEngine

template <>
struct lua::Stack<VeltoEngine::DecodedMessage> {
    static int Push(lua_State* L, const VeltoEngine::DecodedMessage& d) {
        if (d.message) VeltoEngine::ProtoTable::Push(L, *d.message);
        else lua_pushnil(L);
        // One value is pushed in either case, so a following result keeps its position.
        return 1;
    }
};

namespace VeltoEngine {

void BindProtoCodec(lua_State* L, const ProtoCodec* given) {
    // The bound functions keep a reference to this codec, not a copy, so a codec passed in must
    // outlive every use of them from Lua.
    const ProtoCodec& codec = given ? *given : ProtoCodec::Game();
    lua::Class<ProtoCodec>(L, "ProtoCodec")
        .Static("Encode",
                [&codec](lua_State* S, std::string name, lua::Value table) {
                    auto message = codec.NewMessage(Known(codec, name));
                    table.PushTo(S);
                    // PushTo left the table on top, so lua_gettop gives its absolute index, which
                    // stays right while Read pushes more values.
                    ProtoTable::Read(S, lua_gettop(S), *message);
                    lua_pop(S, 1);
                    std::string why;
                    auto bytes = ProtoCodec::Encode(*message, &why);
                    if (!bytes) throw lua::Error(why);
                    return std::move(*bytes);
                })
        .Static("Decode",
                [&codec](std::string name, std::string_view bytes) {
                    // The result is unused; the call is there to raise on an unknown name, which
                    // would otherwise look like bad bytes.
                    Known(codec, name);
                    std::string why;
                    DecodedMessage out{codec.Decode(
                        name, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &why)};
                    std::optional<std::string> error;
                    // Must come before the tuple is built, since that moves the message out of
                    // `out`.
                    if (!out.message) error = std::move(why);
                    return std::make_tuple(std::move(out), std::move(error));
                })
        .Static("Has", [&codec](std::string name) { return codec.FindMessage(name) != nullptr; });
}

}  // namespace VeltoEngine

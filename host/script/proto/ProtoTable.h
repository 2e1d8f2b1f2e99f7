#pragma once
// Lua tables for protobuf messages, through reflection, so scripts handle
// any message as a plain table:
//
//   fields          by their .proto names: t.player_id, t.player.coins
//   integers        numbers; 64-bit values past 2^53 as decimal strings
//                   (either form is accepted when writing)
//   string, bytes   Lua strings by length (NUL bytes survive)
//   enums           read as value names ("GK_DICE"; numbers for values the
//                   file does not name); written as names or numbers
//   repeated        arrays 1..n; maps: tables keyed by the map's keys
//
// Reading a message, fields that track presence (messages, oneof members,
// optional) appear only when set; the others always appear, with their
// default value when unset, so scripts never meet nil for a plain 0.
// Writing, an unknown field, a value of the wrong kind, two members of one
// oneof or a table nested in itself is an error naming the field's path.
struct lua_State;

namespace google::protobuf {
class Message;
}

namespace VeltoEngine {

class ProtoTable {
public:
    // Pushes the message as a new table.
    static void Push(lua_State* L, const google::protobuf::Message& message);
    // Fills `message` from the table at idx. Throws lua::TypeError; the
    // message may then be partly filled.
    static void Read(lua_State* L, int idx, google::protobuf::Message& message);
};

}  // namespace VeltoEngine

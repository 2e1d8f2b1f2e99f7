/*
 * Converts between protobuf messages and Lua tables by walking descriptors, so it needs no code
 * per message type. On the way out PushMessage, PushField and PushValue recurse through nested
 * messages, each leaving one new value on the Lua stack. On the way in ReadMessage, ReadField and
 * WriteValue mirror them, carrying the field path for error texts and a depth that stops endless
 * nesting. The Lua stack is the working state of both directions, so every step must leave it
 * balanced for the caller's indices and for lua_next.
 */
#include "host/script/proto/ProtoTable.h"

#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <lua.hpp>
#include <utf8.h>

#include "host/script/lua/Error.h"
#include "host/script/lua/Stack.h"

namespace VeltoEngine {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// As deep as libprotobuf itself parses; a table that contains itself stops here.
constexpr int kMaxDepth = 100;

// Lua guarantees a C function only a small number of free slots, and recursion over nested
// messages would run past them, so each level reserves its own.
void Room(lua_State* L, int slots) {
    if (!lua_checkstack(L, slots)) throw lua::Error("Lua stack overflow while converting a message");
}

// An empty path means the outermost message, which has no field name, so the text then starts with
// "message"; otherwise it starts like "player.coins: ".
[[noreturn]] void Wrong(const std::string& path, const std::string& what) {
    throw lua::TypeError((path.empty() ? std::string("message") : path) + ": " + what);
}

// Keeps the outermost level free of a leading dot: "" and "player" give "player", then "coins"
// gives "player.coins".
std::string Join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "." + name; }

// --- message -> table --------------------------------------------------------

void PushMessage(lua_State* L, const Message& m);

// One value of a field: the singular one (index < 0) or an element.
void PushValue(lua_State* L, const Message& m, const FieldDescriptor* f, int index) {
    const Reflection* r = m.GetReflection();
    // Protobuf reflection has separate getters for singular and repeated fields and treats the
    // wrong one as a fatal error, so the sign of index must match the kind of field.
    const bool one = index < 0;
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: lua::Push(L, one ? r->GetInt32(m, f) : r->GetRepeatedInt32(m, f, index)); break;
    case FieldDescriptor::CPPTYPE_INT64: lua::Push(L, one ? r->GetInt64(m, f) : r->GetRepeatedInt64(m, f, index)); break;
    case FieldDescriptor::CPPTYPE_UINT32: lua::Push(L, one ? r->GetUInt32(m, f) : r->GetRepeatedUInt32(m, f, index)); break;
    case FieldDescriptor::CPPTYPE_UINT64: lua::Push(L, one ? r->GetUInt64(m, f) : r->GetRepeatedUInt64(m, f, index)); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: lua::Push(L, one ? r->GetDouble(m, f) : r->GetRepeatedDouble(m, f, index)); break;
    case FieldDescriptor::CPPTYPE_FLOAT: lua::Push(L, one ? r->GetFloat(m, f) : r->GetRepeatedFloat(m, f, index)); break;
    case FieldDescriptor::CPPTYPE_BOOL: lua::Push(L, one ? r->GetBool(m, f) : r->GetRepeatedBool(m, f, index)); break;
    case FieldDescriptor::CPPTYPE_STRING: {
        // The getter may return a reference to this buffer instead of the field's own storage, so
        // it has to live until the bytes are pushed.
        std::string scratch;
        const std::string& s = one ? r->GetStringReference(m, f, &scratch) : r->GetRepeatedStringReference(m, f, index, &scratch);
        lua_pushlstring(L, s.data(), s.size());
        break;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
        const int number = one ? r->GetEnumValue(m, f) : r->GetRepeatedEnumValue(m, f, index);
        // A number without a name is pushed as it is, so a value added to the enum by a newer peer
        // still reaches the script.
        if (const auto* v = f->enum_type()->FindValueByNumber(number)) lua_pushlstring(L, v->name().data(), v->name().size());
        else lua::Push(L, number);
        break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: PushMessage(L, one ? r->GetMessage(m, f) : r->GetRepeatedMessage(m, f, index)); break;
    }
}

void PushField(lua_State* L, const Message& m, const FieldDescriptor* f) {
    const Reflection* r = m.GetReflection();
    if (!f->is_repeated()) return PushValue(L, m, f, -1);
    const int n = r->FieldSize(m, f);
    // Reflection presents a map as a repeated field of entry messages, so this test must precede
    // the array code, which would otherwise produce a list of key and value pairs.
    if (f->is_map()) {
        const FieldDescriptor* key = f->message_type()->map_key();
        const FieldDescriptor* value = f->message_type()->map_value();
        lua_createtable(L, 0, n);
        for (int i = 0; i < n; ++i) {
            const Message& entry = r->GetRepeatedMessage(m, f, i);
            PushValue(L, entry, key, -1);
            PushValue(L, entry, value, -1);
            // Takes the key and value just pushed off the stack and stores them in the table now
            // at -3. The raw form runs no metamethods.
            lua_rawset(L, -3);
        }
        return;
    }
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        PushValue(L, m, f, i);
        // Protobuf counts elements from 0 and Lua from 1, so element 0 lands in t[1].
        lua_rawseti(L, -2, i + 1);
    }
}

void PushMessage(lua_State* L, const Message& m) {
    // Covers this level's table, a field name, a container and one key and value; a nested message
    // reserves again for itself.
    Room(L, 6);
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    lua_createtable(L, 0, d->field_count());
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        // HasField may not be called on a repeated field, hence the first test. An empty repeated
        // field or map therefore still appears, as an empty table.
        if (!f->is_repeated() && f->has_presence() && !r->HasField(m, f)) continue;
        lua_pushlstring(L, f->name().data(), f->name().size());
        PushField(L, m, f);
        lua_rawset(L, -3);
    }
}

// --- table -> message --------------------------------------------------------

void ReadMessage(lua_State* L, int idx, Message& m, const std::string& path, int depth);

// Reads one Lua value as T and rethrows a type error with the field path in front, since the
// conversion itself does not know which field it serves.
template <class T>
T Scalar(lua_State* L, int idx, const std::string& path) {
    try {
        return lua::Stack<T>::Get(L, idx);
    } catch (const lua::TypeError& e) {
        Wrong(path, e.what());
    }
}

// Writes the value at idx into the field: sets it, or adds an element.
void WriteValue(lua_State* L, int idx, Message& m, const FieldDescriptor* f, bool add, const std::string& path,
                int depth) {
    const Reflection* r = m.GetReflection();
// Each expansion ends in a return, so the cases below need no break. The braces give each `v` its
// own scope.
#define VELTO_WRITE(Kind, T)                                \
    {                                                       \
        const T v = Scalar<T>(L, idx, path);                \
        if (add) r->Add##Kind(&m, f, v);                    \
        else r->Set##Kind(&m, f, v);                        \
        return;                                             \
    }
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: VELTO_WRITE(Int32, int32_t)
    case FieldDescriptor::CPPTYPE_INT64: VELTO_WRITE(Int64, int64_t)
    case FieldDescriptor::CPPTYPE_UINT32: VELTO_WRITE(UInt32, uint32_t)
    case FieldDescriptor::CPPTYPE_UINT64: VELTO_WRITE(UInt64, uint64_t)
    case FieldDescriptor::CPPTYPE_DOUBLE: VELTO_WRITE(Double, double)
    case FieldDescriptor::CPPTYPE_FLOAT: VELTO_WRITE(Float, float)
    case FieldDescriptor::CPPTYPE_BOOL: {
        // Lua counts 0 and the empty string as true, so only a real boolean is taken and a flag
        // written as 0 is reported instead of being read by truthiness.
        if (lua_type(L, idx) != LUA_TBOOLEAN) Wrong(path, std::string("boolean expected, got ") + luaL_typename(L, idx));
        VELTO_WRITE(Bool, bool)
    }
    case FieldDescriptor::CPPTYPE_STRING: {
        std::string v = Scalar<std::string>(L, idx, path);
        // proto3 readers reject such a string; say so here rather than at the server.
        if (f->type() == FieldDescriptor::TYPE_STRING && f->file()->syntax() == FileDescriptor::SYNTAX_PROTO3 &&
            !utf8::is_valid(v.begin(), v.end()))
            Wrong(path, "text is not valid UTF-8 (raw data belongs in a bytes field)");
        // Adding appends to a repeated field, while setting replaces a singular one. Calling the
        // wrong one is fatal in reflection, so `add` must be true exactly for elements of repeated
        // fields.
        if (add) r->AddString(&m, f, std::move(v));
        else r->SetString(&m, f, std::move(v));
        return;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
        const auto* type = f->enum_type();
        int number = 0;
        // The test is on the actual type, so the string "2" is looked up as a name and refused,
        // while the number 2 goes to the other branch.
        if (lua_type(L, idx) == LUA_TSTRING) {
            const std::string name = Scalar<std::string>(L, idx, path);
            const auto* v = type->FindValueByName(name);
            if (!v) Wrong(path, type->full_name() + " has no value named '" + name + "'");
            number = v->number();
        } else {
            // In a proto3 file any int32 passes, named or not, so a number that PushValue produced
            // for an unnamed value can be written back.
            number = Scalar<int32_t>(L, idx, path);
            // Closed (proto2) enums hold only the values they name.
            if (f->file()->syntax() != FileDescriptor::SYNTAX_PROTO3 && !type->FindValueByNumber(number))
                Wrong(path, type->full_name() + " has no value " + std::to_string(number));
        }
        if (add) r->AddEnumValue(&m, f, number);
        else r->SetEnumValue(&m, f, number);
        return;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
        // The submessage exists from here on, so even an empty table marks a singular field as
        // set. It is filled in place and stays partly filled if reading throws.
        Message* sub = add ? r->AddMessage(&m, f) : r->MutableMessage(&m, f);
        // Depth grows only here, so it counts nested messages and not arrays or maps. The
        // outermost message is 0, and a submessage at 101 is refused.
        ReadMessage(L, idx, *sub, path, depth + 1);
        return;
    }
    }
#undef VELTO_WRITE
}

// Gives a map key as text for error paths, as in "items[7]". Booleans are handled first because
// lua_tolstring returns null for them; other keys it cannot convert become "?".
std::string KeyText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TBOOLEAN) return lua_toboolean(L, idx) ? "true" : "false";
    size_t len = 0;
    lua_pushvalue(L, idx);  // a copy, so a number key being walked stays a number
    const char* s = lua_tolstring(L, -1, &len);
    std::string out = s ? std::string(s, len) : std::string("?");
    lua_pop(L, 1);
    return out;
}

// idx must be an absolute index, because the loops below push keys and values while still using it
// to reach the table.
void ReadField(lua_State* L, int idx, Message& m, const FieldDescriptor* f, const std::string& path, int depth) {
    if (!f->is_repeated()) return WriteValue(L, idx, m, f, false, path, depth);
    if (!lua_istable(L, idx)) Wrong(path, std::string("table expected, got ") + luaL_typename(L, idx));
    // A key, its value and the copy made by KeyText can be on the stack together.
    Room(L, 4);
    const Reflection* r = m.GetReflection();
    if (f->is_map()) {
        const FieldDescriptor* key = f->message_type()->map_key();
        const FieldDescriptor* value = f->message_type()->map_value();
        // A nil key starts the walk. Each lua_next takes the previous key and pushes the next key
        // and value, so the loop body must leave just the key behind.
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            const std::string at = path + "[" + KeyText(L, -2) + "]";
            Message* entry = r->AddMessage(&m, f);
            // Key and value are singular fields of the entry message, so both are written with add
            // false; only the entry itself was added to the map field.
            WriteValue(L, lua_gettop(L) - 1, *entry, key, false, at, depth);
            WriteValue(L, lua_gettop(L), *entry, value, false, at, depth);
            lua_pop(L, 1);
        }
        return;
    }
    // An array: keys 1..n and nothing else.
    const size_t n = lua_objlen(L, idx);
    size_t keys = 0;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        ++keys;
        lua_pop(L, 1);
    }
    // Compares the table's length with the count of all its pairs: { 1, 2, x = 3 } has length 2
    // but 3 keys and is refused instead of losing x without notice.
    if (keys != n) Wrong(path, "array expected (keys 1 to n), got a table with other keys");
    // Elements are appended in order, so anything the message already held in this field stays in
    // front of them.
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, static_cast<int>(i));
        WriteValue(L, lua_gettop(L), m, f, true, path + "[" + std::to_string(i) + "]", depth);
        lua_pop(L, 1);
    }
}

void ReadMessage(lua_State* L, int idx, Message& m, const std::string& path, int depth) {
    const Descriptor* d = m.GetDescriptor();
    // Checked before anything is read from the table, so a table that contains itself ends in an
    // error here instead of exhausting the C++ stack.
    if (depth > kMaxDepth) Wrong(path, "nested deeper than " + std::to_string(kMaxDepth) + " (a table inside itself?)");
    if (!lua_istable(L, idx)) Wrong(path, d->full_name() + " table expected, got " + luaL_typename(L, idx));
    // The walk pushes keys and values, which would shift what a negative index refers to.
    idx = lua::detail::AbsIndex(L, idx);
    Room(L, 6);
    const Reflection* r = m.GetReflection();
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        // Must come before lua_tolstring, which turns a number key into a string in place and
        // would confuse the next lua_next.
        if (lua_type(L, -2) != LUA_TSTRING)
            Wrong(path, std::string("field names are strings, got a ") + luaL_typename(L, -2) + " key");
        size_t len = 0;
        const char* s = lua_tolstring(L, -2, &len);
        const std::string name(s, len);
        const FieldDescriptor* f = d->FindFieldByName(name);
        if (!f) Wrong(path, d->full_name() + " has no field '" + name + "'");
        // Protobuf clears the earlier member when another of the same oneof is set, and lua_next
        // has no fixed order, so without this check the surviving member would be arbitrary. A
        // member set in the message before the read counts too.
        if (const auto* oneof = f->containing_oneof()) {
            const FieldDescriptor* set = r->GetOneofFieldDescriptor(m, oneof);
            if (set && set != f)
                Wrong(Join(path, name), "'" + set->name() + "' is set too, and both are in oneof '" + oneof->name() + "'");
        }
        ReadField(L, lua_gettop(L), m, f, Join(path, name), depth);
        // Drops the value and keeps the key, from which lua_next continues.
        lua_pop(L, 1);
    }
}

}  // namespace

void ProtoTable::Push(lua_State* L, const Message& message) { PushMessage(L, message); }

// Starts with an empty path at depth 0. Fields the table does not mention keep what the message
// already held.
void ProtoTable::Read(lua_State* L, int idx, Message& message) { ReadMessage(L, idx, message, "", 0); }

}  // namespace VeltoEngine

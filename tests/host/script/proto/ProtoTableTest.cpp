/*
 * Drives the conversion between Lua tables and protobuf bytes in both directions, with C++
 * protobuf as the second opinion on what the bytes hold. Bytes, tables and results cross between
 * the two languages through Lua globals such as bytes, t and out, so a later chunk can read what
 * an earlier one left. Most tests bind the codec for the probe messages; the last fixture binds
 * without naming a codec and gets the game messages. Misuse by a script raises a Lua error, while
 * bytes that do not parse give nil and a reason.
 */
#include "host/script/proto/ProtoTable.h"

#include <gtest/gtest.h>

#include "ProbeCodec.h"
#include "host/script/lua/LuaTestUtil.h"
#include "host/script/proto/ProtoCodec_lua.h"
#include "proto/minigame.pb.h"

namespace {

using google::protobuf::Message;

// Lua and the C++ helpers share one codec, so both sides agree on the message types.
struct ProtoTableTest : velto_test::LuaFixture {
    ProtoTableTest() { VeltoEngine::BindProtoCodec(L, &codec); }

    // The bytes Lua encoded into the global `bytes`, decoded in C++.
    std::unique_ptr<Message> EncodedInLua(const std::string& type, const std::string& table) {
        // Both arguments are pasted into Lua source: type goes between single quotes, and table
        // must be a Lua expression such as { colour = 7 }.
        Run("bytes = ProtoCodec.Encode('" + type + "', " + table + ")");
        const auto bytes = state.GetGlobal<std::vector<uint8_t>>("bytes").value();
        std::string why;
        auto m = codec.Decode(type, bytes, &why);
        // An ASSERT cannot be used in a function that returns a value, so a failed decode comes
        // back as null and the caller has to check it.
        EXPECT_TRUE(m) << why;
        return m;
    }
    // Hands C++ bytes to Lua as the global `bytes`.
    void GiveBytes(const Message& m) { state.SetGlobal("bytes", m.SerializeAsString()); }

    // The initializer runs before the constructor body, so the reference is already bound when its
    // address is given to Lua.
    const VeltoEngine::ProtoCodec& codec = velto_test::ProbeCodec();
};

// The values sit where a conversion would slip. 9007199254740993 is 2^53 + 1, which a double
// cannot hold, so it is written as a string; 4000000000 is above the int32 maximum; s and raw
// contain zero bytes. The field word is left out because it shares a oneof with number, and maybe
// is set to 0 to show that an explicit zero is kept.
const char* const kFull = R"({
    i32 = -5, i64 = "-9007199254740993", u32 = 4000000000, u64 = "18446744073709551615",
    s32 = -7, s64 = 123, f32 = 7, f64 = 8, sf32 = -9, sf64 = -10,
    d = 0.25, f = 1.5, b = true, s = "h\0llo", raw = "\0\1\2\255\0",
    colour = "BLUE", colours = { "GREEN", 2, 0 },
    inner = { label = "in", values = { 1, 2, 3 } },
    inners = { { label = "a" }, { label = "b", values = { 9 } } },
    names = { "x", "", "z" },
    scores = { ann = 10, bob = "9007199254740993" },
    by_id = { [4] = { label = "four" }, [-1] = { label = "minus" } },
    maybe = 0, number = 42,
    child = { i32 = 1, child = { s = "deep" } },
})";

}  // namespace

TEST_F(ProtoTableTest, EveryKindOfFieldSurvivesLuaToHostAndBack) {
    auto m = EncodedInLua("probe.AllKinds", kFull);
    ASSERT_TRUE(m);
    // What the host reads is what Lua wrote (by text, as the reflection prints it).
    const std::string text = m->ShortDebugString();
    // Each part is searched for on its own, so the order of fields does not matter. Text format
    // prints unprintable bytes as three octal digits, hence 255 appears as \377. The maps are left
    // to the Lua half below.
    for (const char* part :
         {"i32: -5", "i64: -9007199254740993", "u32: 4000000000", "u64: 18446744073709551615", "s32: -7",
          "f32: 7", "sf64: -10", "d: 0.25", "f: 1.5", "b: true", R"(s: "h\000llo")", R"(raw: "\000\001\002\377\000")",
          "colour: BLUE", "colours: GREEN colours: BLUE colours: RED", R"(inner { label: "in" values: 1 values: 2 values: 3 })",
          "maybe: 0", "number: 42", R"(child { i32: 1 child { s: "deep" } })"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n in " << text;

    // And back to Lua, field by field.
    GiveBytes(*m);
    // A 64-bit value returns as a number when it is small, as 123 does, and as a decimal string
    // when a double could not hold it. Enum numbers return as names, so the 2 in colours reads
    // "BLUE".
    Run(R"(
        t = assert(ProtoCodec.Decode("probe.AllKinds", bytes))
        assert(t.i32 == -5 and t.i64 == "-9007199254740993" and t.u32 == 4000000000)
        assert(t.u64 == "18446744073709551615" and t.s32 == -7 and t.s64 == 123)
        assert(t.d == 0.25 and t.f == 1.5 and t.b == true)
        assert(t.s == "h\0llo" and #t.s == 5 and t.raw == "\0\1\2\255\0")
        assert(t.colour == "BLUE" and t.colours[1] == "GREEN" and t.colours[2] == "BLUE" and t.colours[3] == "RED")
        assert(t.inner.label == "in" and #t.inner.values == 3 and t.inner.values[3] == 3)
        assert(#t.inners == 2 and t.inners[2].values[1] == 9 and #t.inners[1].values == 0)
        assert(#t.names == 3 and t.names[2] == "")
        assert(t.scores.ann == 10 and t.scores.bob == "9007199254740993")
        assert(t.by_id[4].label == "four" and t.by_id[-1].label == "minus")
        assert(t.maybe == 0 and t.number == 42 and t.word == nil)
        assert(t.child.child.s == "deep" and t.child.child.child == nil)
    )");
}

TEST_F(ProtoTableTest, UnsetFieldsReadAsDefaultsUnlessTheyTrackPresence) {
    // Zero bytes are a valid message with nothing set. Plain fields then read as zero values,
    // lists and maps as empty tables, and fields that track presence as nil. Legacy has a required
    // id, so its sample must be encoded with one.
    Run(R"(
        t = assert(ProtoCodec.Decode("probe.AllKinds", ""))
        assert(t.i32 == 0 and t.u64 == 0 and t.d == 0 and t.b == false and t.s == "" and t.raw == "")
        assert(t.colour == "RED")
        assert(type(t.inners) == "table" and #t.inners == 0 and next(t.scores) == nil)
        assert(t.inner == nil and t.maybe == nil and t.word == nil and t.number == nil and t.child == nil)
        l = assert(ProtoCodec.Decode("probe.Legacy", ProtoCodec.Encode("probe.Legacy", { id = "x" })))
        assert(l.id == "x" and l.shade == nil and l.count == nil)
    )");
}

// A number without a name passes here, whereas the shade field of probe.Legacy refuses 5 in the
// error cases below.
TEST_F(ProtoTableTest, EnumNumbersTheFileDoesNotNameComeBackAsNumbers) {
    Run(R"(t = ProtoCodec.Decode("probe.AllKinds", ProtoCodec.Encode("probe.AllKinds", { colour = 7 })))");
    EXPECT_EQ(Eval<int>("t.colour"), 7);
}

TEST_F(ProtoTableTest, TablesThatDoNotFitTheMessageAreErrorsNamingTheField) {
    struct Case { const char* code; const char* error; };
    // Errors give the path to the bad value with Lua's indices from 1, as in inner.values[2]. In
    // the inners case the number 5 is accepted as text, so the blame falls on the second element.
    // The list { 'a', [3] = 'c' } has a hole at 2 and is no array, and 2^40 exceeds the int32
    // range.
    const std::vector<Case> cases = {
        {"ProtoCodec.Encode('probe.Nope', {})", "unknown message type \"probe.Nope\""},
        {"ProtoCodec.Encode('probe.AllKinds', 5)", "probe.AllKinds table expected"},
        {"ProtoCodec.Encode('probe.AllKinds', { nope = 1 })", "probe.AllKinds has no field 'nope'"},
        {"ProtoCodec.Encode('probe.AllKinds', { [1] = 1 })", "field names are strings"},
        {"ProtoCodec.Encode('probe.AllKinds', { i32 = 'abc' })", "i32:"},
        {"ProtoCodec.Encode('probe.AllKinds', { i32 = 2^40 })", "i32: number out of range"},
        {"ProtoCodec.Encode('probe.AllKinds', { u32 = -1 })", "u32: number out of range"},
        {"ProtoCodec.Encode('probe.AllKinds', { b = 1 })", "b: boolean expected"},
        {"ProtoCodec.Encode('probe.AllKinds', { colour = 'PINK' })", "probe.Colour has no value named 'PINK'"},
        {"ProtoCodec.Encode('probe.AllKinds', { inner = { values = { 1, 'x' } } })", "inner.values[2]:"},
        {"ProtoCodec.Encode('probe.AllKinds', { names = { 'a', [3] = 'c' } })", "names: array expected"},
        {"ProtoCodec.Encode('probe.AllKinds', { names = { a = 'b' } })", "names: array expected"},
        {"ProtoCodec.Encode('probe.AllKinds', { scores = { ann = 'lots' } })", "scores[ann]:"},
        {"ProtoCodec.Encode('probe.AllKinds', { inners = { { label = 5 }, { label = {} } } })", "inners[2].label:"},
        {"ProtoCodec.Encode('probe.AllKinds', { word = 'w', number = 1 })", "both are in oneof 'pick'"},
        {"local t = {} t.child = t ProtoCodec.Encode('probe.AllKinds', t)", "a table inside itself"},
        {"ProtoCodec.Encode('probe.AllKinds', { s = '\\255\\254' })", "s: text is not valid UTF-8"},
        {"ProtoCodec.Encode('probe.Legacy', {})", "probe.Legacy lacks required fields: id"},
        {"ProtoCodec.Encode('probe.Legacy', { id = 'x', shade = 5 })", "probe.Shade has no value 5"},
        {"ProtoCodec.Decode('probe.Nope', '')", "unknown message type \"probe.Nope\""},
    };
    for (const Case& c : cases) {
        const std::string error = RunError(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << "\n gave: " << error;
    }
    ExpectBalanced();
}

TEST_F(ProtoTableTest, BytesThatAreNotTheMessageDecodeToNilAndAReason) {
    // Both fields are length-delimited, so whichever comes last, cutting two bytes leaves less
    // data than its length promises. The empty Legacy fails differently: it parses, but its
    // required id is absent.
    Run(R"(
        good = ProtoCodec.Encode("probe.AllKinds", { s = "some text", inner = { label = "x" } })
        t, err = ProtoCodec.Decode("probe.AllKinds", good:sub(1, #good - 2))
        assert(t == nil and err:find("not a probe.AllKinds"))
        t, err = ProtoCodec.Decode("probe.Legacy", "")
        assert(t == nil and err:find("lacks required fields"))
        assert(ProtoCodec.Has("probe.Inner") and not ProtoCodec.Has("probe.Missing"))
    )");
}

struct GameProtocolInLua : velto_test::LuaFixture {
    GameProtocolInLua() { VeltoEngine::BindProtoCodec(L); }
};

TEST_F(GameProtocolInLua, TheGameProtocolIsBoundByDefault) {
    game::RoundReply reply;
    reply.set_kind(game::GK_DICE);
    reply.set_result(game::RR_WIN);
    // The cast is needed because shifting a plain int by 60 is undefined. 2^60 fits a double
    // exactly, yet Lua still receives a string, so size decides the form and not exactness.
    reply.set_round_id(uint64_t(1) << 60);
    state.SetGlobal("bytes", reply.SerializeAsString());
    // The reply never sets code, so RC_OK is the default being read.
    Run(R"(
        r = assert(ProtoCodec.Decode("game.RoundReply", bytes))
        assert(r.kind == "GK_DICE" and r.result == "RR_WIN" and r.code == "RC_OK")
        assert(r.round_id == "1152921504606846976")
        out = ProtoCodec.Encode("game.RoundRequest", { token = "t", kind = "GK_FINGER_GUESS", bet = 5, choice = 2 })
    )");
    game::RoundRequest req;
    // The generated class parses Lua's output, so the encoding is not judged by the codec that
    // wrote it.
    ASSERT_TRUE(req.ParseFromString(state.GetGlobal<std::string>("out").value()));
    EXPECT_EQ(req.kind(), game::GK_FINGER_GUESS);
    EXPECT_EQ(req.bet(), 5);
    EXPECT_EQ(req.choice(), 2);
}

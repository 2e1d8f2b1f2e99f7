/*
 * Checks the constants through which the host calls Lua functions by name. A constant is listed
 * while it lives and passes its values to the Lua global of that name; the list is then compared
 * with the generated Lua reference. A last test scans the host sources as text, so that calls keep
 * going through these constants and the reference stays complete.
 */
#include "host/script/ScriptFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "LuaHostFixture.h"
#include "host/script/LuaApiDoc.h"

using velto_test::LuaHostFixture;

namespace {

bool Registered(std::string_view name) {
    const auto all = ScriptFunction::All();
    return std::any_of(all.begin(), all.end(), [&](auto* f) { return f->name() == name; });
}

// Both bases have a Run; the using declaration makes the Lua one the meaning of a plain Run in the
// tests.
struct ScriptFunctionTest : ::testing::Test, LuaHostFixture {
    using LuaHostFixture::Run;
};

TEST_F(ScriptFunctionTest, AConstantRegistersWhileItLivesAndCallsWithItsValues) {
    {
        // The inner block ends this constant's life before the last check, which expects its name
        // to be gone from the list.
        const ScriptFunction probe{"ProbeFunction", "a number, a text", "in this test"};
        EXPECT_TRUE(Registered("ProbeFunction"));
        // Puts the argument count before the joined values, so (3, "x") reads "2:3,x" and a call
        // without arguments reads "0:".
        Lua("function ProbeFunction(...) got = select('#', ...) .. ':' .. table.concat({...}, ',') end");
        probe(3, "x");
        EXPECT_EQ(Eval<std::string>("got"), "2:3,x");
        probe();
        EXPECT_EQ(Eval<std::string>("got"), "0:");
    }
    EXPECT_FALSE(Registered("ProbeFunction"));
}

// The host's own constants: each name once, every one in the reference's
// section with its arguments and when it is called.
TEST_F(ScriptFunctionTest, EveryHostFunctionIsListedOnceInTheReference) {
    const auto all = ScriptFunction::All();
    std::set<std::string_view> names;
    // insert reports false for a name already in the set, which is how a duplicate shows up.
    for (const ScriptFunction* f : all) EXPECT_TRUE(names.insert(f->name()).second) << f->name();
    // These names must be present; further constants are allowed, but each still needs its row in
    // the reference.
    for (const char* expected : {"Main", "UILuaBridgeInvoke", "SceneLuaBridgeCall", "beforeSceneLoad",
                                 "afterSceneLoad", "onSceneActive", "OnApplicationFocus", "OnSettingLoad",
                                 "OnSettingChange", "OnHotReload"})
        EXPECT_TRUE(names.count(expected)) << expected;

    const std::string md = VeltoEngine::GenerateLuaApiDoc().markdown;
    const size_t at = md.find("\n## Functions the host calls\n");
    ASSERT_NE(at, std::string::npos);
    // The search for the next heading starts one character on, so it does not find this heading
    // again. If this is the last section, find returns npos and substr simply runs to the end of
    // the text.
    const std::string section = md.substr(at, md.find("\n## ", at + 1) - at);
    for (const ScriptFunction* f : all) {
        // Rebuilds the table row exactly, spaces and backticks included, so a change to the row
        // layout in the generator has to be made here too.
        const std::string row = "| `" + std::string(f->name()) + "` | " + std::string(f->arguments()) + " | " +
                                std::string(f->when()) + " |";
        EXPECT_NE(section.find(row), std::string::npos) << row;
    }
}

// Host code calls script functions through the constants: a name spelled
// out at a call by name would be a function the reference does not list.
TEST(ScriptFunctionSources, NoHostCallByNameSpellsItsName) {
    // Matches a call whose first argument opens with a quote, such as state_->Call("Main"; a call
    // that passes a constant or a variable does not match.
    const std::regex literalCall(R"re((CallByName|(state_?|GetState\(\))\s*->\s*Call)\s*\(\s*")re");
    std::vector<std::string> offenders;
    for (const char* top : {"host", "app"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(VELTO_SOURCE_DIR) + "/" + top)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                if (std::regex_search(line, literalCall)) offenders.push_back(e.path().string() + ":" + std::to_string(n));
        }
    }
    EXPECT_TRUE(offenders.empty()) << "declare a ScriptFunction constant and call through it: " << [&] {
        std::ostringstream out;
        for (const auto& o : offenders) out << "\n  " << o;
        return out.str();
    }();
}

}  // namespace

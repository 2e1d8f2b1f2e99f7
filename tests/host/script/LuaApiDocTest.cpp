// The generated Lua API reference: it covers everything the host's state
// publishes (walked from the registry itself), and the committed copies in
// docs/ are what the generator writes today.
#include "host/script/LuaApiDoc.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "host/script/LuaHost.h"
#include "host/script/lua/FrameLoop.h"
#include "host/script/lua/Lua.h"

namespace {

using VeltoEngine::GenerateLuaApiDoc;

TEST(LuaApiDoc, CoversEveryClassAndMemberTheRegistryPublishes) {
    lua::State state;
    lua::FrameLoop loop;
    // Publish fills the registry walked below. The document is generated without being handed this
    // state, so the test compares two separate results.
    LuaHost::Publish(state, loop);
    const auto doc = GenerateLuaApiDoc();
    // With an empty registry the loop below would pass without checking a single class.
    ASSERT_FALSE(state.core()->classes.empty());
    for (const lua::ClassInfo& c : state.core()->classes) {
        // The closing newline makes the whole name match; without it a class could be found under
        // the heading of a longer name that starts the same way.
        const std::string heading = "### " + c.name + "\n";
        const size_t at = doc.markdown.find(heading);
        ASSERT_NE(at, std::string::npos) << c.name;
        EXPECT_NE(doc.annotations.find("---@class " + c.name), std::string::npos) << c.name;
        if (c.base) {
            EXPECT_NE(doc.markdown.find("Base class: `" + c.base->name + "`", at), std::string::npos) << c.name;
        }
        // The section ends at the next heading. For the last one, next is npos, and next - at is
        // still larger than what remains, so substr stops at the end of the text.
        const size_t next = doc.markdown.find("\n### ", at + heading.size());
        const std::string section = doc.markdown.substr(at, next - at);
        for (const lua::MemberDoc& m : c.docs) {
            // A member appears after a dot or a colon, depending on how it is called. The closing
            // backtick keeps a longer member name from counting as this one.
            const bool listed = section.find("." + m.name + "`") != std::string::npos ||
                                section.find(":" + m.name + "`") != std::string::npos;
            EXPECT_TRUE(listed) << c.name << "." << m.name;
        }
    }
    for (const auto& t : state.core()->constants) {
        EXPECT_NE(doc.markdown.find("### " + t.name), std::string::npos) << t.name;
        for (const auto& v : t.values) EXPECT_NE(doc.markdown.find("| `" + v.name + "` |"), std::string::npos);
    }
    // The leading newline ties the match to the start of a line, so a global whose name merely
    // ends the same way does not satisfy it.
    for (const auto& [name, type] : LuaHost::ManagerGlobals())
        EXPECT_NE(doc.annotations.find("\n" + name + " = nil"), std::string::npos) << name;
}

TEST(LuaApiDoc, SignaturesNameLuaKindsAndClasses) {
    const auto doc = GenerateLuaApiDoc();
    // A manager's static Create answers the manager's own class.
    EXPECT_NE(doc.markdown.find("| `DownManager.Create` | static function | `() → DownManager?` |"), std::string::npos);
    EXPECT_NE(doc.annotations.find("---@return DownManager?\nfunction DownManager.Create() end"), std::string::npos);
    EXPECT_NE(doc.markdown.find("| `DownManager.Initialized` | property | `boolean`, read-only |"), std::string::npos);
    EXPECT_NE(doc.markdown.find("### SceneID (enumeration)"), std::string::npos);
    EXPECT_NE(doc.annotations.find("---@enum SceneID\nSceneID = {\n"), std::string::npos);
    EXPECT_EQ(doc.markdown.find("@"), std::string::npos) << "every host type resolved to a class or userdata";
    // The annotations are Lua the language server reads: they load and run.
    lua::State check;
    // A fresh state with nothing published into it shows that the annotations load without the
    // host's classes.
    EXPECT_TRUE(check.DoString(doc.annotations, "=velto.d.lua"));
}

TEST(LuaApiDoc, TheCommittedCopiesAreCurrent) {
    const auto doc = GenerateLuaApiDoc();
    const std::string how = std::string("the Lua registrations changed since docs/ was generated: regenerate with `") +
                            VeltoEngine::kLuaApiRegenerate + "` (build/velto lua-api docs) and commit docs/";
    const std::string md = velto_test::TempDir::Read(VELTO_SOURCE_DIR "/docs/lua-api.md");
    const std::string d = velto_test::TempDir::Read(VELTO_SOURCE_DIR "/docs/velto.d.lua");
    // Comparing inside EXPECT_TRUE keeps a failure to the short message, where EXPECT_EQ would
    // print both whole documents.
    EXPECT_TRUE(md == doc.markdown) << "docs/lua-api.md is stale: " << how;
    EXPECT_TRUE(d == doc.annotations) << "docs/velto.d.lua is stale: " << how;
}

}  // namespace

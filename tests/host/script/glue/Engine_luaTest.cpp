/*
 * Checks that a script's write to layer lands in the C++ object, and that a value just outside 0
 * to 31 raises a script error and leaves the previous layer in place.
 */
#include <gtest/gtest.h>

#include "GlueFixture.h"
#include "engine/core/GameObject.h"

namespace {

using EngineLuaTest = velto_test::GlueFixture;

// The selection outline follows the layer a script gives an object.
TEST_F(EngineLuaTest, ScriptsReadAndSetAnObjectsLayer) {
    auto* thing = engine::CurrentWorld().CreateObject("Thing");
    state.SetGlobal("thing", thing);
    EXPECT_EQ(Eval<int>("thing.layer"), 0);
    Run("thing.layer = LayerManager.Selected");
    EXPECT_EQ(thing->layer, 18);
    EXPECT_EQ(Eval<int>("thing.layer"), 18);
    for (const char* bad : {"thing.layer = 32", "thing.layer = -1"}) {
        EXPECT_NE(RunError(bad).find("is not 0 to 31"), std::string::npos) << bad;
        EXPECT_EQ(thing->layer, 18) << bad;
    }
}

}  // namespace

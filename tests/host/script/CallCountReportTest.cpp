// The run's call counts as `velto run --call-counts` writes them: a row per
// class (components by instantiations), operation, callback and host call.
#include "host/script/CallCountReport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "LuaHostFixture.h"
#include "engine/core/Component.h"
#include "host/script/ScriptFunction.h"
#include "host/script/lua/CallCounts.h"

using velto_test::LuaHostFixture;

namespace {

struct CallCountReportTest : ::testing::Test, LuaHostFixture {
    using LuaHostFixture::Run;
    CallCountReportTest() {
        lua::ResetCounts();
        ScriptFunction::ResetCalls();
        VeltoEngine::StartCallCounting();
    }
    ~CallCountReportTest() override { engine::CountComponentTypes(false); }
    // The row whose first two fields are these, or "" when none.
    static std::string Row(const std::string& report, const std::string& kind, const std::string& name) {
        std::istringstream in(report);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(kind + "\t" + name + "\t")) return line;
        return {};
    }
};

TEST_F(CallCountReportTest, RowsForClassesOperationsCallbacksAndHostCalls) {
    const ScriptFunction probe{"ProbeCountedFunction", "none", "in this test"};
    Lua(R"(
        function ProbeCountedFunction() end
        local t = Time.time + Time.time
        local go = GameObject.Create("counted", nil)
        go:AddComponent("Image")
    )");
    probe();
    probe();
    const std::string report = VeltoEngine::CallCountReport();
    EXPECT_EQ(Row(report, "op", "Time.time"), "op\tTime.time\t2");
    EXPECT_EQ(Row(report, "op", "Time.timeScale"), "op\tTime.timeScale\t0");
    EXPECT_EQ(Row(report, "class", "Time"), "class\tTime\tclass\t0\t2");
    EXPECT_EQ(Row(report, "host", "ProbeCountedFunction"), "host\tProbeCountedFunction\t2");
    EXPECT_EQ(Row(report, "host", "OnSettingLoad"), "host\tOnSettingLoad\t0");
    // A component counts where it was made, and for the registered classes it derives from.
    EXPECT_EQ(Row(report, "class", "Image"), "class\tImage\tcomponent\t1\t0");
    const std::string base = Row(report, "class", "Component");
    EXPECT_TRUE(base.starts_with("class\tComponent\tcomponent\t")) << base;
    EXPECT_EQ(base.find("\tcomponent\t0\t"), std::string::npos) << base;
    // Operations that take a Lua function have a callback row, called or not.
    EXPECT_EQ(Row(report, "callback", "Button.AddClick"), "callback\tButton.AddClick\t0") << report.substr(0, 2000);
}

}  // namespace

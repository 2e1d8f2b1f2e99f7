// The demo's 3D table driven by its scripted gesture file, in-process on
// the engine clock: the main scene's camera control gets the gestures from
// the dispatcher (ahead of the scene); a per-frame CSV of the pivot and the
// arm (build/demo-table-rig.csv) is checked against the pan past the bounds
// and the glide back, the zoom to the hard limit and the spring-back, and
// the quarter twist.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "DemoFixture.h"
#include "engine/input/TouchScript.h"
#include "host/input/CameraControl.h"

using namespace velto_test;

namespace {

struct Sample {
    double t;         // seconds since the script's clock began
    glm::vec3 pivot;  // world
    float yaw;        // degrees, the pivot's turn about the vertical
    glm::vec3 arm;    // local to the pivot
    float length;
};

using DemoTableTest = DemoBootTest;

float Yaw(const engine::Transform* t) {
    const glm::vec3 side = t->rotation() * glm::vec3(1, 0, 0);
    return glm::degrees(std::atan2(-side.z, side.x));
}

}  // namespace

TEST_F(DemoTableTest, ScriptedGesturesPanZoomAndTurnTheTable) {
    BootDemo(/*input=*/true);
    ASSERT_TRUE(RunUntil([&] { return fx->log.Contains(engine::LogLevel::Info, "[demo] 3D table shown"); }));
    SceneBase* scene = ScenesManager::Instance()->CurrentScene();
    ASSERT_NE(scene, nullptr);
    auto* cc = dynamic_cast<VeltoEngine::CameraControl*>(scene->SceneCameraControl.get());
    ASSERT_NE(cc, nullptr);
    engine::Transform* pivot = cc->thisT();
    engine::Transform* arm = cc->cameraAxisT.get();
    ASSERT_TRUE(pivot && arm);

    std::string why;
    auto script = engine::TouchScript::Load(VELTO_SOURCE_DIR "/demo/input/table-gestures.txt", &why);
    ASSERT_TRUE(script) << why;
    // The file's times count from the run's start; here from now, less the
    // first gesture's lead.
    const double lead = script->steps.front().time - 0.5;
    const double t0 = fx->engine.time().unscaledTime - lead;
    for (auto& s : script->steps) s.time += t0;
    engine::TouchScriptPlayer player(fx->engine, std::move(*script));

    std::vector<Sample> samples;
    std::ofstream csv(VELTO_BINARY_DIR "/demo-table-rig.csv");
    csv << "t,pivot_x,pivot_y,pivot_z,yaw,arm_x,arm_y,arm_z,length\n";
    const float yaw0 = Yaw(pivot);
    while (fx->engine.time().unscaledTime - t0 < 19.0) {
        fx->Step(1.0 / 60.0);
        Sample s{fx->engine.time().unscaledTime - t0, pivot->position(), Yaw(pivot), arm->localPosition,
                 glm::length(arm->localPosition)};
        samples.push_back(s);
        csv << s.t << ',' << s.pivot.x << ',' << s.pivot.y << ',' << s.pivot.z << ',' << s.yaw << ',' << s.arm.x
            << ',' << s.arm.y << ',' << s.arm.z << ',' << s.length << '\n';
    }
    csv.close();
    auto at = [&](double t) {
        for (const auto& s : samples)
            if (s.t >= t) return s;
        return samples.back();
    };

    // Before: the rig at rest, 60 out.
    EXPECT_NEAR(at(11.9).pivot.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at(11.9).length, 60.0f, 1e-2f);
    // The drag (12 to 12.6 s) carries the pivot left past its bound of -30 ...
    float minX = 0;
    for (const auto& s : samples)
        if (s.t < 12.7) minX = std::min(minX, s.pivot.x);
    EXPECT_LT(minX, -35.0f);
    EXPECT_LT(at(12.6).pivot.x, -30.5f);
    EXPECT_NEAR(at(12.6).pivot.z, 0.0f, 2.0f);  // a sideways drag stays sideways
    // ... and it glides back to the bound in 0.5 s, where it stays (inside the band).
    EXPECT_NEAR(at(13.3).pivot.x, -30.0f, 0.05f);
    EXPECT_NEAR(at(13.9).pivot.x, -30.0f, 0.05f);
    // Spread fingers (14 to 14.8 s) zoom the arm in to its hard limit of 15 ...
    float minLen = 100;
    for (const auto& s : samples)
        if (s.t > 14 && s.t < 14.85) minLen = std::min(minLen, s.length);
    EXPECT_NEAR(minLen, 15.0f, 1e-3f);
    // ... and at pinch end it springs back to 40 over 1.2 s, strictly between on the way.
    const float mid = at(15.4).length;
    EXPECT_GT(mid, 15.5f);
    EXPECT_LT(mid, 39.5f);
    EXPECT_NEAR(at(16.2).length, 40.0f, 0.05f);
    // The quarter twist (16.5 to 17.5 s) turns the pivot 90 degrees; the
    // pan and the arm's length are unchanged.
    float turned = at(18).yaw - yaw0;
    if (turned < -180) turned += 360;
    EXPECT_NEAR(turned, 90.0f, 0.5f);
    EXPECT_NEAR(at(18).pivot.x, -30.0f, 0.05f);
    EXPECT_NEAR(at(18).length, 40.0f, 0.05f);
}

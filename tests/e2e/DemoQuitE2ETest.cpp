// The demo's way out, booted in-process against the sample game server: the
// lobby's quit button ends the run through the platform's exit, once the
// game server has answered the rounds under way; a soak run refuses the
// exit and the game plays on, and a later quit asks again.
#include <gtest/gtest.h>

#include "engine/ui/EventData.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/ExecuteEvents.h"
#include "host/platform/DesktopNativePlatform.h"
#include "DemoFixture.h"

using namespace velto_test;

namespace {

class DemoQuitTest : public DemoBootTest {
protected:
    ~DemoQuitTest() override { VeltoEngine::DesktopNativePlatform::SetRefuseQuit(false); }
    void Tap(const std::string& path) {
        engine::PointerEventData click;
        ASSERT_TRUE(engine::ExecuteEvents::Execute(fx->world.Find("MainPanel/" + path), click,
                                                   &engine::IPointerClickHandler::OnPointerClick))
            << path;
    }
    // The position of the first log line holding `text`, or -1.
    int LineOf(const std::string& text) const {
        const auto& lines = fx->log.Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(text) != std::string::npos) return int(i);
        return -1;
    }
};

}  // namespace

TEST_F(DemoQuitTest, TheLobbysQuitEndsTheRunOnceItsRoundsAreAnsweredAndASoakRunRefusesIt) {
    BootDemo();
    ASSERT_TRUE(RunUntil([&] { return Said("session over: 3 rounds"); }));

    VeltoEngine::DesktopNativePlatform::SetRefuseQuit(true);
    Tap("Quit");
    ASSERT_TRUE(RunUntil([&] { return Said("quit: the player leaves after 3 rounds"); }));
    EXPECT_GE(LineOf("soak run: the game's request to quit is refused"), 0);
    EXPECT_FALSE(fx->engine.quitRequested());

    // A round the server answers late (an error after 300 ms: the device
    // settles it), with the quit tapped while it is under way.
    VeltoEngine::DesktopNativePlatform::SetRefuseQuit(false);
    game.InjectFault("/game/round", {.status = 500, .delay = std::chrono::milliseconds(300)});
    Tap("Dice/Play");
    Tap("Quit");
    ASSERT_TRUE(RunUntil([&] { return fx->engine.quitRequested(); }));
    const int waited = LineOf("[demo] quit: waiting for the game server to answer 1 round(s)");
    const int settled = LineOf("[demo] round 4 dice (tap, on the device: the game server failed");
    const int left = LineOf("[demo] quit: the player leaves after 4 rounds");
    const int asked = LineOf("the game asked to quit (exitGame)");
    EXPECT_GE(waited, 0);
    EXPECT_GT(settled, waited);
    EXPECT_GT(left, settled) << "the game left before its round was settled";
    EXPECT_GT(asked, left);
}

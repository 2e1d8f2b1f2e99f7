/*
 * Tests the touch script language in two halves: parsing text into timed steps, and playing those
 * steps into the engine. The parser sorts steps by time within the parts that waits divide, checks
 * that fingers go down and up sensibly, and names the source line in its errors. The player
 * injects the due steps as the engine is stepped, so results are read through Input, the quit flag
 * or the player's own state. It runs on unscaled time, and log lines release its waits. Player
 * tests need Input attached first and reset afterwards, which their fixture does.
 */
#include "engine/input/TouchScript.h"

#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"

using engine::Input;
using engine::TouchPhase;
using engine::TouchScript;
using Action = engine::TouchScriptStep::Action;

namespace {

// One line of each touch action plus quit, mixed with a comment, a blank line, a Windows line end
// and leading spaces.
TEST(TouchScriptParse, AcceptsEveryAction) {
    std::string err;
    auto s = TouchScript::Parse(
        "# a comment\n"
        "\n"
        "t=1.5 down 100 200\r\n"
        "  t=1.6 move 110 200\n"
        "t=1.7 up\n"
        "t=0.5 tap 3 4 finger=2\n"
        "t=2 down 1 1 finger=1\n"
        "t=2.1 cancel finger=1\n"
        "t=3 drag 0 0 60 0 0.05\n"
        "t=4 move 9 9\n"  // finger 0 while up: a mouse move
        "t=5 quit\n",
        &err);
    ASSERT_TRUE(s) << err;
    std::vector<std::pair<double, Action>> got;
    for (auto& st : s->steps) got.emplace_back(st.time, st.action);
    // Tap gives 2 steps, down, move and up 3, down and cancel 2, the last move and quit 2. The
    // drag adds at least a down, a move and an up, which makes 12. The check also guards the
    // indexing below.
    ASSERT_GE(s->steps.size(), 12u);
    // Sorted by time: the tap at 0.5 comes first, as down then up at once.
    EXPECT_EQ(s->steps[0].action, Action::Down);
    EXPECT_EQ(s->steps[0].finger, 2);
    EXPECT_EQ(s->steps[1].action, Action::Up);
    EXPECT_DOUBLE_EQ(s->steps[1].time, 0.5);
    // "up" without coordinates lifts where the finger last was.
    EXPECT_EQ(s->steps[4].action, Action::Up);
    // Steps 2 to 4 are finger 0's down, move and up; the move left it at (110, 200).
    EXPECT_EQ(s->steps[4].position, glm::vec2(110, 200));
    EXPECT_EQ(s->steps[6].position, glm::vec2(1, 1));  // cancel of finger 1
    // The drag ends with a move to its end point and an up there at t + 0.05.
    auto& last = s->steps[s->steps.size() - 3];
    // Counted from the end, as the number of moves in a drag depends on how it is split up; only
    // the mouse move and the quit come after it.
    EXPECT_EQ(last.action, Action::Up);
    EXPECT_DOUBLE_EQ(last.time, 3.05);
    EXPECT_EQ(last.position, glm::vec2(60, 0));
    EXPECT_EQ(s->steps.back().action, Action::Quit);
}

TEST(TouchScriptParse, RejectsBadLinesWithTheirNumber) {
    // The second text has to occur somewhere in the error, so messages may say more. Line numbers
    // count from 1 and include blank lines, as the "press" case shows.
    const std::pair<const char*, const char*> cases[] = {
        {"down 1 2", "line 1: expected"},
        {"t=x down 1 2", "line 1: bad time"},
        {"t=-1 down 1 2", "line 1: bad time"},
        {"t=nan down 1 2", "line 1: bad time"},
        {"\nt=1 press 1 2", "line 2: unknown action 'press'"},
        {"t=1 down 1", "line 1: usage: down|move X Y"},
        {"t=1 down 1 2x", "line 1: bad number '2x'"},
        {"t=1 tap 1 2 finger=10", "line 1: bad finger"},
        {"t=1 tap 1 2 finger=-1", "line 1: bad finger"},
        {"t=1 drag 0 0 1 1 0", "line 1: drag time"},
        {"t=1 up", "line 1: finger 0 is not down"},
        {"t=1 move 1 1 finger=3", "line 1: finger 3 is not down"},
        {"t=1 down 1 1\nt=2 down 2 2", "line 2: finger 0 is already down"},
        {"t=2 up\nt=1 down 1 1\nt=3 up", "line 3: finger 0 is not down"},  // checked in time order
        {"t=1 quit 5", "line 1: usage: quit"},
        {"t=1 wait 5", "line 1: usage: wait SECONDS TEXT"},
        {"t=1 wait soon [demo] screen main", "line 1: usage: wait SECONDS TEXT"},
        {"t=1 wait 0 [demo] screen main", "line 1: wait time"},
        {"t=1 snapshot", "line 1: usage: snapshot NAME"},
        {"t=1 snapshot ../main", "line 1: usage: snapshot NAME"},
        {"t=1 snapshot main.png", "line 1: usage: snapshot NAME"},
        {"t=1 snapshot a b", "line 1: usage: snapshot NAME"},
        {"t=1 focus", "line 1: usage: focus on|off"},
        {"t=1 focus away", "line 1: usage: focus on|off"},
    };
    for (auto& [text, want] : cases) {
        std::string err;
        // Without a value there is no partial script: one bad line rejects the whole text.
        EXPECT_FALSE(TouchScript::Parse(text, &err)) << text;
        EXPECT_NE(err.find(want), std::string::npos) << text << " -> " << err;
    }
}

TEST(TouchScriptParse, WaitsSplitTheScriptIntoPartsTimedFromTheirWait) {
    std::string err;
    auto s = TouchScript::Parse(
        "t=2 tap 1 1\n"
        "t=0.5 wait 30 [demo] screen main  \n"  // after the tap, although timed before it
        "t=0.3 snapshot main\n"
        "t=0.1 tap 2 2\n",
        &err);
    ASSERT_TRUE(s) << err;
    std::vector<Action> got;
    for (auto& st : s->steps) got.push_back(st.action);
    // The wait keeps its place in the text, after the tap timed 2, because sorting stops at a
    // wait. Below it the order is by time again: the tap at 0.1 comes before the snapshot at 0.3.
    EXPECT_EQ(got, (std::vector<Action>{Action::Down, Action::Up, Action::Wait, Action::Down, Action::Up,
                                        Action::Snapshot}));
    // The spaces at the end of the line are not part of the text to wait for.
    EXPECT_EQ(s->steps[2].text, "[demo] screen main");
    EXPECT_DOUBLE_EQ(s->steps[2].timeout, 30);
    EXPECT_DOUBLE_EQ(s->steps[3].time, 0.1);  // from the wait's end
    EXPECT_EQ(s->steps[5].text, "main");
    EXPECT_TRUE(s->HasWaits());
    EXPECT_TRUE(s->HasSnapshots());
    EXPECT_EQ(s->lines.at(2), "t=0.3 snapshot main");
}

// Attaches Input before a player is made and resets it afterwards, since its state outlives the
// engine of a single test.
struct PlayerTest : ::testing::Test, velto_test::EngineFixture {
    PlayerTest() { Input::Attach(engine); }
    ~PlayerTest() override { Input::Reset(); }
};

TEST_F(PlayerTest, StepsFollowTheUnscaledClock) {
    auto s = TouchScript::Parse("t=0.1 tap 10 20\nt=0.3 down 5 5 finger=1\nt=0.35 move 8 5 finger=1\nt=0.5 quit\n");
    ASSERT_TRUE(s);
    engine::TouchScriptPlayer player(engine, *s);
    engine.time().timeScale = 0.0f;  // game time frozen: the script still runs

    Step(0.05);  // t = 0.05
    EXPECT_EQ(Input::touchCount(), 0);
    Step(0.05);  // t = 0.10: the tap's down
    // The due step is injected and applied within the same engine step, with no frame of delay.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(10, 20));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The tap's up has the same script time as its down. It shows a frame later because a press
    // and release in one frame are spread over two.
    Step(0.05);  // its up, one frame later
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Step(0.05);
    EXPECT_EQ(Input::touchCount(), 0);
    Step(0.1);  // t = 0.30
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    // Finger 1 is down, but only finger 0 stands for the mouse button.
    EXPECT_FALSE(Input::GetMouseButton(0));
    // This step jumps over t = 0.35; a step whose time has passed is still played at the next
    // frame.
    Step(0.1);  // t = 0.40
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(3, 0));
    EXPECT_FALSE(player.finished());
    EXPECT_FALSE(engine.quitRequested());
    Step(0.1);  // t = 0.50
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_TRUE(player.finished());
}

TEST_F(PlayerTest, DragMovesTouchZeroAcrossFrames) {
    // 100 px in half a second, which is about 30 frames.
    auto s = TouchScript::Parse("t=0 drag 0 100 100 100 0.5\n");
    ASSERT_TRUE(s);
    engine::TouchScriptPlayer player(engine, *s);
    Step(1.0 / 60);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    float lastX = 0;
    int moved = 0;
    // The limit of 40 frames ends the loop even if the up never comes; the checks after it then
    // fail.
    for (int i = 0; i < 40 && Input::touchCount() && Input::GetTouch(0).phase != TouchPhase::Ended; ++i) {
        Step(1.0 / 60);
        if (Input::touchCount() && Input::GetTouch(0).phase == TouchPhase::Moved) {
            // The finger has to get further right with each reported move, without standing still
            // or jumping back.
            EXPECT_GT(Input::GetTouch(0).position.x, lastX);
            lastX = Input::GetTouch(0).position.x;
            ++moved;
        }
    }
    // Fewer than the 30 or so frames of the drag, to leave room for its first and last frame.
    EXPECT_GT(moved, 20);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 100));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(100, 100));
}

TEST_F(PlayerTest, AWaitHoldsUntilItsLineAndTheLinesBelowCountFromThere) {
    auto s = TouchScript::Parse(
        "t=0 wait 10 [demo] screen guide\n"
        "t=0 wait 10 [demo] screen main\n"
        "t=0.2 snapshot main\n"
        "t=0.2 tap 5 5\n");
    ASSERT_TRUE(s);
    engine::TouchScriptPlayer player(engine, *s);
    std::vector<std::pair<std::string, double>> shots;
    // Notes the name and the clock time; returning true reports the snapshot as written.
    player.SetSnapshotter([&](const std::string& name, std::string*) {
        shots.emplace_back(name, engine.time().unscaledTime);
        return true;
    });
    Step(0.1);
    Step(0.1);
    EXPECT_EQ(Input::touchCount(), 0);
    // Only the first wait is active. The second does not begin until the first has its line.
    EXPECT_EQ(player.waiting(), "line 1: waiting for a log line with \"[demo] screen guide\"");
    // Two lines in one frame serve the two waits in turn.
    engine::LogInfo("[demo] screen guide");
    engine::LogInfo("[demo] screen main");
    Step(0.1);  // t = 0.3: both waits end here
    EXPECT_TRUE(shots.empty());
    // t = 0.4 is only 0.1 after the waits ended, too early for the lines timed 0.2.
    Step(0.1);
    EXPECT_TRUE(shots.empty());
    Step(0.1);  // t = 0.5, 0.2 after the waits
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].first, "main");
    // The tap has the same time as the snapshot and goes down in the same frame.
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(player.failure().empty());
    Step(0.1);
    EXPECT_TRUE(player.finished());
}

TEST_F(PlayerTest, AWaitThatTimesOutFailsTheScriptAndEndsTheRun) {
    // The tap stands below the wait, so its time counts from the end of the wait in spite of t=0.
    auto s = TouchScript::Parse("t=1 wait 0.5 [demo] screen main\nt=0 tap 5 5\n");
    ASSERT_TRUE(s);
    engine::LogInfo("[demo] screen main");  // before the player listens: not seen
    engine::TouchScriptPlayer player(engine, *s);
    // Up to t = 1.4. The wait starts at 1 and may last 0.5, so it must not have failed yet.
    for (int i = 0; i < 14; ++i) Step(0.1);
    EXPECT_FALSE(engine.quitRequested());
    Step(0.1);
    Step(0.1);  // t = 1.6: past the wait's time and its timeout
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_TRUE(player.finished());
    EXPECT_NE(player.failure().find("line 1: no log line with \"[demo] screen main\" within"), std::string::npos)
        << player.failure();
    // A failed wait ends the script, so the tap below it is never played.
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(PlayerTest, ASnapshotThatCannotBeWrittenFailsTheScript) {
    auto s = TouchScript::Parse("t=0.1 snapshot main\n");
    ASSERT_TRUE(s);
    // No snapshotter is set on this player, which makes the snapshot fail and ends the run like a
    // wait that timed out.
    engine::TouchScriptPlayer player(engine, *s);
    Step(0.2);
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_NE(player.failure().find("line 1: snapshot main: no snapshot folder is set"), std::string::npos)
        << player.failure();
}

TEST_F(PlayerTest, EchoLogsEachSourceLineOnceAsItStarts) {
    // Created before the player so that it catches the echo of the very first line.
    engine::ScopedLogCapture log;
    auto s = TouchScript::Parse("t=0 drag 0 0 10 0 0.1\nt=0.2 tap 1 1\n");
    ASSERT_TRUE(s);
    engine::TouchScriptPlayer player(engine, *s);
    player.SetEcho(true);
    // 20 frames are a third of a second, enough to pass the tap at 0.2.
    for (int i = 0; i < 20; ++i) Step(1.0 / 60);
    int echoes = 0;
    for (const auto& l : log.Lines()) echoes += l.text.starts_with("input line ");
    // The drag line turns into many steps but is echoed once, so two source lines give two echoes.
    EXPECT_EQ(echoes, 2);
    EXPECT_TRUE(log.Contains("input line 2: t=0.2 tap 1 1"));
}

// Records the focus calls in the order they arrive.
struct FocusProbe : engine::Component {
    std::vector<bool> told;
    void OnApplicationFocus(bool hasFocus) override { told.push_back(hasFocus); }
};

TEST_F(PlayerTest, FocusLinesTellTheComponentsTheApplicationLostAndRegainedFocus) {
    auto* probe = world.CreateObject("probe")->AddComponent<FocusProbe>();
    auto s = TouchScript::Parse("t=0.1 focus off\nt=0.2 focus on\n");
    ASSERT_TRUE(s);
    engine::TouchScriptPlayer player(engine, *s);
    // Reaches t = 0.3, past both focus lines.
    for (int i = 0; i < 3; ++i) Step(0.1);
    // One call per focus line, and none for the state the application started in.
    EXPECT_EQ(probe->told, (std::vector<bool>{false, true}));
}

}  // namespace

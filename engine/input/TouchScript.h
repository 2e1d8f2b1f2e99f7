#pragma once
// Scripted touches for headless runs (`velto run --input FILE`).
//
// One step a line; blank lines and lines starting with '#' are skipped:
//
//   t=SECONDS ACTION [ARGS] [finger=N]
//
//   down X Y                    finger goes down
//   move X Y                    finger (or, for finger 0 when up, the mouse) moves
//   up [X Y]                    finger lifts (at its last position by default)
//   cancel [X Y]                touch canceled
//   tap X Y                     down and up (seen over two frames)
//   drag X1 Y1 X2 Y2 SECONDS    down, moves every 1/60 s along the line, up
//   pinch X Y FROM TO SECONDS   two fingers about (X, Y) on a level line,
//                               FROM pixels apart going to TO, then up
//   twist X Y DEGREES SECONDS   two fingers 200 pixels apart about (X, Y),
//                               level at first, turned by DEGREES
//                               (counter-clockwise positive), then up
//   text STRING                 types STRING (the rest of the line; \n is
//                               return, \b a backspace, \\ a backslash)
//   quit                        ends the run
//   focus on|off                the application gains or loses focus (as
//                               when the player switches away and back)
//   wait SECONDS TEXT           holds the script until a log line holding
//                               TEXT (the rest of the line) is logged; the
//                               script fails and the run ends when none came
//                               within SECONDS of the wait's time
//   snapshot NAME               writes the frame as NAME.png (letters, digits,
//                               '-' and '_') into the run's snapshot folder
//
// Times are seconds on the engine's unscaled clock since the run began or,
// below a wait line, since that wait ended. Steps run in time order (lines
// with equal times in file order); a wait comes after every other line above
// it. A wait takes a line logged after the line the wait above it took, so
// two lines logged in one frame serve two waits in turn. X and Y are screen
// pixels, origin bottom-left, y up. finger is 0..9 (default 0, which is also
// the mouse); a two-finger line uses finger and finger + 1.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

class Engine;

struct TouchScriptStep {
    enum class Action { Down, Move, Up, Cancel, Quit, Text, Wait, Snapshot, Focus };
    double time = 0.0;  // from the start of its part (the run's start or the wait above)
    Action action = Action::Down;
    int finger = 0;
    glm::vec2 position{0.0f};
    int line = 0;  // source line, for messages
    std::string text;  // Text: what is typed; Wait: the text looked for; Snapshot: the name; Focus: "on" or "off"
    double timeout = 0.0;  // Wait
};

struct TouchScript {
    std::vector<TouchScriptStep> steps;  // in playing order; tap and drag expanded
    std::vector<std::string> lines;      // the source, by line number - 1

    bool HasWaits() const;
    bool HasSnapshots() const;

    // On failure: nullopt and `error` = "line N: reason".
    static std::optional<TouchScript> Parse(std::string_view text, std::string* error = nullptr);
    static std::optional<TouchScript> Load(const std::filesystem::path& file, std::string* error = nullptr);
};

// Feeds a script into engine::Input as the engine's unscaled clock passes
// each step's time. Lives as an input source; remove it by destroying it.
class TouchScriptPlayer {
public:
    TouchScriptPlayer(Engine& engine, TouchScript script);
    ~TouchScriptPlayer();
    TouchScriptPlayer(const TouchScriptPlayer&) = delete;
    TouchScriptPlayer& operator=(const TouchScriptPlayer&) = delete;

    bool finished() const { return next_ >= script_.steps.size(); }
    size_t played() const { return next_; }
    // Why the script failed (a wait that timed out), or empty.
    const std::string& failure() const { return failure_; }
    // The wait the script stands at ("line N: waiting for ..."), or empty.
    std::string waiting() const;
    // While `paused` answers true the script's clock stands still (its
    // times count only the frames played otherwise).
    void SetPaused(std::function<bool()> paused) { paused_ = std::move(paused); }
    // Writes a snapshot step's frame; false with the reason fails the script.
    // None: snapshot steps fail.
    using Snapshotter = std::function<bool(const std::string& name, std::string* why)>;
    void SetSnapshotter(Snapshotter snapshotter) { snapshotter_ = std::move(snapshotter); }
    // Logs each source line as its first step plays ("input line N: ..."),
    // so a failed run tells what it did last.
    void SetEcho(bool echo) { echo_ = echo; }

private:
    struct LogWatch;
    void Poll();
    void Fail(const TouchScriptStep& s, const std::string& why);
    Engine& engine_;
    TouchScript script_;
    size_t next_ = 0;
    int source_ = 0;
    std::function<bool()> paused_;
    Snapshotter snapshotter_;
    bool echo_ = false;
    int echoedLine_ = 0;
    std::string failure_;
    double clock_ = 0.0;      // the script's time
    double partStart_ = 0.0;  // the script's time when the last wait ended
    double lastNow_ = -1.0;   // the engine's unscaled time at the last poll
    std::shared_ptr<LogWatch> watch_;  // the lines logged since the last wait's, while a wait is ahead
    int listener_ = 0;
};

}  // namespace engine

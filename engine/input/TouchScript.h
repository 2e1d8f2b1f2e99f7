#pragma once
#include <functional>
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
//
// Times are seconds on the engine's unscaled clock since the run began;
// steps run in time order (lines with equal times in file order). X and Y
// are screen pixels, origin bottom-left, y up. finger is 0..9 (default 0,
// which is also the mouse); a two-finger line uses finger and finger + 1.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

class Engine;

struct TouchScriptStep {
    enum class Action { Down, Move, Up, Cancel, Quit, Text };
    double time = 0.0;
    Action action = Action::Down;
    int finger = 0;
    glm::vec2 position{0.0f};
    int line = 0;  // source line, for messages
    std::string text;  // Text
};

struct TouchScript {
    std::vector<TouchScriptStep> steps;  // in time order; tap and drag expanded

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
    // While `paused` answers true the script's clock stands still (its
    // times count only the frames played otherwise).
    void SetPaused(std::function<bool()> paused) { paused_ = std::move(paused); }

private:
    void Poll();
    Engine& engine_;
    TouchScript script_;
    size_t next_ = 0;
    int source_ = 0;
    std::function<bool()> paused_;
    double clock_ = 0.0;      // the script's time
    double lastNow_ = -1.0;   // the engine's unscaled time at the last poll
};

}  // namespace engine

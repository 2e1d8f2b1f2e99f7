/*
 * Reads a text script of timed input and plays it back through Input's Inject functions. Parse
 * turns each source line into one or more steps, sorts them into the order of play and rejects
 * impossible finger sequences, such as a lift without a press. TouchScriptPlayer adds Poll as an
 * Input source, so what a due step injects can count for the same frame. A wait step splits the
 * script into parts: playback stops there until a matching log line appears, and the times of the
 * steps after it count from that moment.
 */
#include "engine/input/TouchScript.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <fstream>
#include <mutex>
#include <map>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

using Action = TouchScriptStep::Action;
constexpr int kMaxFinger = 9;
constexpr double kDragStep = 1.0 / 60.0;
constexpr double kMaxDrag = 3600.0;

// The words are views into the line, not copies. ParseLine relies on that when it subtracts
// line.data() to find where a word begins.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool Number(std::string_view s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // from_chars stops at the first character it cannot use, so p == end refuses 1.5x. It does
    // accept inf and nan, which isfinite then refuses; a NaN would otherwise pass the t < 0 check
    // in ParseLine.
    return ec == std::errc() && p == end && std::isfinite(out);
}

struct RawStep {
    TouchScriptStep step;
    bool hasPosition = true;
    int part = 0;  // how many wait lines are above it
};

bool SnapshotName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

// One source line to steps; false with `why` on a bad line.
bool ParseLine(std::string_view line, int lineNo, std::vector<RawStep>& out, std::string& why) {
    auto w = Words(line);
    if (w.size() < 2 || w[0].substr(0, 2) != "t=") {
        why = "expected 't=SECONDS ACTION ...'";
        return false;
    }
    double t = 0;
    if (!Number(w[0].substr(2), t) || t < 0) {
        why = "bad time '" + std::string(w[0].substr(2)) + "'";
        return false;
    }
    // Text and wait are handled before the finger and number parsing below, because their
    // remainder is free text that may itself look like numbers or finger=1.
    if (w[1] == "text") {
        // The rest of the line as typed, spaces included.
        const size_t at = static_cast<size_t>(w[1].data() - line.data()) + 4;
        // Exactly one separator after the word is dropped. If two blanks follow it, the second is
        // typed, and blanks at the end of the line are kept too.
        std::string_view rest = at < line.size() ? line.substr(at + 1) : std::string_view();
        std::string typed;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] != '\\' || i + 1 == rest.size()) {
                typed.push_back(rest[i]);
                continue;
            }
            const char e = rest[++i];
            if (e == 'n') typed.push_back('\n');
            else if (e == 'b') typed.push_back('\b');
            else if (e == '\\') typed.push_back('\\');
            else {
                why = std::string("unknown escape '\\") + e + "' (\\n, \\b, \\\\)";
                return false;
            }
        }
        if (typed.empty()) {
            why = "usage: text STRING";
            return false;
        }
        TouchScriptStep step{t, Action::Text, 0, glm::vec2(0), lineNo, std::move(typed)};
        out.push_back({std::move(step), false});
        return true;
    }
    if (w[1] == "wait") {
        double timeout = 0;
        if (w.size() < 4 || !Number(w[2], timeout)) {
            why = "usage: wait SECONDS TEXT";
            return false;
        }
        if (timeout <= 0 || timeout > kMaxDrag) {
            why = "wait time must be in (0, 3600] seconds";
            return false;
        }
        // The text starts at the fourth word and keeps its inner spacing, because it is searched
        // for as one literal string in the log. Blanks at its end are cut so that an unseen one
        // cannot spoil the match.
        const size_t at = static_cast<size_t>(w[3].data() - line.data());
        TouchScriptStep step{t, Action::Wait, 0, glm::vec2(0), lineNo, std::string(line.substr(at)), timeout};
        while (!step.text.empty() && (step.text.back() == ' ' || step.text.back() == '\t')) step.text.pop_back();
        out.push_back({std::move(step), false});
        return true;
    }
    if (w[1] == "snapshot") {
        if (w.size() != 3 || !SnapshotName(w[2])) {
            why = "usage: snapshot NAME (letters, digits, '-' and '_', at most 64)";
            return false;
        }
        out.push_back({{t, Action::Snapshot, 0, glm::vec2(0), lineNo, std::string(w[2])}, false});
        return true;
    }
    if (w[1] == "focus") {
        if (w.size() != 3 || (w[2] != "on" && w[2] != "off")) {
            why = "usage: focus on|off";
            return false;
        }
        out.push_back({{t, Action::Focus, 0, glm::vec2(0), lineNo, std::string(w[2])}, false});
        return true;
    }
    int finger = 0;
    if (w.back().substr(0, 7) == "finger=") {
        auto f = w.back().substr(7);
        auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), finger);
        if (ec != std::errc() || p != f.data() + f.size() || finger < 0 || finger > kMaxFinger) {
            why = "bad finger '" + std::string(f) + "' (0.." + std::to_string(kMaxFinger) + ")";
            return false;
        }
        w.pop_back();
    }
    const std::string_view verb = w[1];
    std::vector<double> nums;
    for (size_t i = 2; i < w.size(); ++i) {
        double v = 0;
        if (!Number(w[i], v)) {
            why = "bad number '" + std::string(w[i]) + "'";
            return false;
        }
        nums.push_back(v);
    }
    auto want = [&](std::initializer_list<size_t> counts, const char* usage) {
        if (std::find(counts.begin(), counts.end(), nums.size()) != counts.end()) return true;
        why = std::string("usage: ") + usage;
        return false;
    };
    // Takes finger by reference from the enclosing scope, so a step gets the value finger has at
    // the time of the call; addPair below depends on this when it switches between its two
    // fingers.
    auto add = [&](double time, Action a, glm::vec2 pos, bool hasPos = true) {
        out.push_back({{time, a, finger, pos, lineNo, {}}, hasPos});
    };
    auto at = [&](size_t i) { return glm::vec2(float(nums[i]), float(nums[i + 1])); };

    if (verb == "down" || verb == "move") {
        if (!want({2}, "down|move X Y")) return false;
        add(t, verb == "down" ? Action::Down : Action::Move, at(0));
    } else if (verb == "up" || verb == "cancel") {
        if (!want({0, 2}, "up|cancel [X Y]")) return false;
        add(t, verb == "up" ? Action::Up : Action::Cancel, nums.empty() ? glm::vec2(0) : at(0), !nums.empty());
    } else if (verb == "tap") {
        if (!want({2}, "tap X Y")) return false;
        // Both steps have the same time; the stable sort in Parse keeps down before up, and Input
        // then spreads the two over separate frames.
        add(t, Action::Down, at(0));
        add(t, Action::Up, at(0));
    } else if (verb == "drag") {
        if (!want({5}, "drag X1 Y1 X2 Y2 SECONDS")) return false;
        const double d = nums[4];
        if (d <= 0 || d > kMaxDrag) {
            why = "drag time must be in (0, 3600] seconds";
            return false;
        }
        const glm::vec2 a = at(0), b = at(2);
        add(t, Action::Down, a);
        // Intermediate moves stop before the end, and the exact end point is added after the loop.
        // A drag of 0.04 s gets moves at 1/60 and 2/60 s, then the last move and the lift at 0.04
        // s.
        for (double s = kDragStep; s < d; s += kDragStep) add(t + s, Action::Move, a + (b - a) * float(s / d));
        add(t + d, Action::Move, b);
        add(t + d, Action::Up, b);
    } else if (verb == "pinch" || verb == "twist") {
        // Two fingers (finger and finger + 1) about a centre, moving every
        // 1/60 s: a pinch from one distance apart to another along x, a twist
        // turning a 200-pixel span counter-clockwise by the angle.
        const bool pinch = verb == "pinch";
        if (!want({pinch ? size_t(5) : size_t(4)}, pinch ? "pinch X Y FROM TO SECONDS" : "twist X Y DEGREES SECONDS"))
            return false;
        const double d = nums.back();
        if (d <= 0 || d > kMaxDrag) {
            why = std::string(verb) + " time must be in (0, 3600] seconds";
            return false;
        }
        if (finger + 1 > kMaxFinger) {
            why = "a two-finger line needs fingers N and N+1 (N at most " + std::to_string(kMaxFinger - 1) + ")";
            return false;
        }
        if (pinch && (nums[2] < 0 || nums[3] < 0)) {
            why = "pinch distances must not be negative";
            return false;
        }
        const glm::dvec2 c(nums[0], nums[1]);
        // Half the span and the direction at fraction f of the way.
        auto place = [&](double f, glm::vec2& a, glm::vec2& b) {
            // half is half of the finger distance. For "pinch 300 200 100 200 1" at f = 0.5 the
            // distance is 150, so half is 75 and the fingers are at x = 225 and x = 375. A twist
            // keeps half at 100 and turns from angle 0, where the first finger is on the left.
            double half = 100.0, angle = 0.0;
            if (pinch) half = (nums[2] + (nums[3] - nums[2]) * f) * 0.5;
            else angle = nums[2] * f * 3.14159265358979323846 / 180.0;
            const glm::dvec2 off(std::cos(angle) * half, std::sin(angle) * half);
            a = glm::vec2(c - off);
            b = glm::vec2(c + off);
        };
        const int first = finger;
        auto addPair = [&](double time, Action act, double f) {
            glm::vec2 a, b;
            place(f, a, b);
            finger = first;
            add(time, act, a);
            finger = first + 1;
            add(time, act, b);
            finger = first;
        };
        addPair(t, Action::Down, 0.0);
        for (double s = kDragStep; s < d; s += kDragStep) addPair(t + s, Action::Move, s / d);
        addPair(t + d, Action::Move, 1.0);
        addPair(t + d, Action::Up, 1.0);
    } else if (verb == "quit") {
        if (!want({0}, "quit")) return false;
        add(t, Action::Quit, glm::vec2(0));
    } else {
        why = "unknown action '" + std::string(verb) + "'";
        return false;
    }
    return true;
}

}  // namespace

std::optional<TouchScript> TouchScript::Parse(std::string_view text, std::string* error) {
    auto fail = [&](int line, const std::string& why) -> std::optional<TouchScript> {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    std::vector<RawStep> raw;
    std::vector<std::string> lines;
    int lineNo = 0;
    int part = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank and comment lines are stored too, so that line n is found at lines[n - 1]; the
        // echo in Poll depends on this.
        lines.emplace_back(line);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        std::string why;
        const size_t before = raw.size();
        if (!ParseLine(line.substr(first), lineNo, raw, why)) return fail(lineNo, why);
        for (size_t i = before; i < raw.size(); ++i) raw[i].part = part;
        // The wait itself keeps the number of the part it closes; the lines below it get the next
        // one.
        if (raw.size() == before + 1 && raw.back().step.action == Action::Wait) ++part;
    }
    // In order of parts, each part's wait last and the rest by time.
    std::stable_sort(raw.begin(), raw.end(), [](const RawStep& a, const RawStep& b) {
        // Times are comparable only inside a part, since each later part counts from the end of
        // the wait before it. A wait goes last whatever its time: a tap at t=5 written above a
        // wait at t=2 is still played first. Steps with equal times keep their order in the file.
        if (a.part != b.part) return a.part < b.part;
        const bool aw = a.step.action == Action::Wait, bw = b.step.action == Action::Wait;
        if (aw != bw) return bw;
        return a.step.time < b.step.time;
    });

    // Walk the timeline once: each finger's moves and lifts need it down,
    // and a lift without coordinates happens where the finger last was.
    std::map<int, glm::vec2> down;
    TouchScript script;
    for (auto& r : raw) {
        auto& s = r.step;
        auto it = down.find(s.finger);
        const std::string who = "finger " + std::to_string(s.finger);
        switch (s.action) {
            case Action::Down:
                // This also refuses overlapping lines for one finger, such as a tap at t=1 during
                // a two-second drag from t=0.
                if (it != down.end()) return fail(s.line, who + " is already down");
                down[s.finger] = s.position;
                break;
            case Action::Move:
                // Finger 0 is also the mouse, which may move while up.
                if (it != down.end()) it->second = s.position;
                else if (s.finger != 0) return fail(s.line, who + " is not down");
                break;
            case Action::Up:
            case Action::Cancel:
                if (it == down.end()) return fail(s.line, who + " is not down");
                // After down 10 20 and move 30 40, a plain up is given the position 30 40. It has
                // to be read before the erase below.
                if (!r.hasPosition) s.position = it->second;
                down.erase(it);
                break;
            case Action::Quit:
            case Action::Text:
            case Action::Wait:
            case Action::Snapshot:
            case Action::Focus:
                break;
        }
        script.steps.push_back(s);
    }
    script.lines = std::move(lines);
    return script;
}

bool TouchScript::HasWaits() const {
    return std::any_of(steps.begin(), steps.end(), [](const auto& s) { return s.action == Action::Wait; });
}

bool TouchScript::HasSnapshots() const {
    return std::any_of(steps.begin(), steps.end(), [](const auto& s) { return s.action == Action::Snapshot; });
}

std::optional<TouchScript> TouchScript::Load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

// The lines logged since the last wait ended, kept only while a wait is
// ahead; lines come from any thread.
struct TouchScriptPlayer::LogWatch {
    std::mutex mutex;
    std::vector<std::string> lines;
    // Takes the first line holding `needle` and drops it with every line before it.
    bool Take(const std::string& needle) {
        // A match uses up its line, so two waits for the same text need two such lines. Without a
        // match all lines stay, and the next poll searches them again.
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(needle) != std::string::npos) {
                lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return true;
            }
        return false;
    }
};

TouchScriptPlayer::TouchScriptPlayer(Engine& engine, TouchScript script)
    : engine_(engine), script_(std::move(script)) {
    // The source holds this, so the player must stay at its address until the destructor removes
    // the source.
    source_ = Input::AddSource([this] { Poll(); });
    if (script_.HasWaits()) {
        watch_ = std::make_shared<LogWatch>();
        // The listener shares ownership of the LogWatch and does not hold the player, so a log
        // call on another thread does not depend on the player's lifetime. Listening starts here,
        // so a line logged before its wait comes due can still satisfy it.
        listener_ = AddLogListener([watch = watch_](LogLevel, std::string_view text) {
            std::lock_guard lock(watch->mutex);
            watch->lines.emplace_back(text);
        });
    }
}

TouchScriptPlayer::~TouchScriptPlayer() {
    if (listener_) RemoveLogListener(listener_);
    Input::RemoveSource(source_);
}

std::string TouchScriptPlayer::waiting() const {
    if (next_ >= script_.steps.size() || script_.steps[next_].action != Action::Wait) return {};
    const auto& s = script_.steps[next_];
    return "line " + std::to_string(s.line) + ": waiting for a log line with \"" + s.text + "\"";
}

void TouchScriptPlayer::Fail(const TouchScriptStep& s, const std::string& why) {
    failure_ = "line " + std::to_string(s.line) + ": " + why;
    // Moving next_ past the end stops playback: Poll finds no further step even if it is called
    // again before the engine stops.
    next_ = script_.steps.size();
    LogError("input script " + failure_);
    engine_.Quit();
}

void TouchScriptPlayer::Poll() {
    const double engineNow = engine_.time().unscaledTime;
    const double delta = lastNow_ < 0 ? engineNow : engineNow - lastNow_;
    lastNow_ = engineNow;
    // lastNow_ is already updated at this point, so paused time is dropped: after a pause from 2 s
    // to 5 s of engine time the clock goes on from 2 s.
    if (paused_ && paused_()) return;
    clock_ += delta;
    const double now = clock_;
    // A step is due at its time give or take what summing frame times drifts.
    constexpr double kSlack = 1e-6;
    // All due steps run in one poll, in script order, up to a wait that is not yet met. A slow
    // frame thus injects several steps together.
    while (next_ < script_.steps.size() && partStart_ + script_.steps[next_].time <= now + kSlack) {
        const auto& s = script_.steps[next_];
        if (s.action == Action::Wait) {
            // The search comes before the timeout test, so a line that has arrived by this poll
            // still counts. The timeout runs from the wait's own time: wait 5 at t=2 fails once
            // the part is more than 7 s old.
            if (!watch_->Take(s.text)) {
                if (now > partStart_ + s.time + s.timeout)
                    Fail(s, "no log line with \"" + s.text + "\" within " + std::to_string(s.timeout) + " s");
                return;
            }
            // Later times count from this poll. If the line is found at 4.3 s, a step at t=0.5 is
            // due at 4.8 s, and a step at t=0 runs within this same loop.
            partStart_ = now;
            ++next_;
            const bool more = std::any_of(script_.steps.begin() + static_cast<std::ptrdiff_t>(next_),
                                          script_.steps.end(), [](const auto& st) { return st.action == Action::Wait; });
            if (!more && listener_) {  // nothing more to look for
                RemoveLogListener(listener_);
                listener_ = 0;
            }
            continue;
        }
        ++next_;
        // A drag's many steps share one source line and echo it once, as long as steps of other
        // lines do not come between them. The range check covers steps whose line has no stored
        // text.
        if (echo_ && s.line != echoedLine_ && s.line >= 1 && size_t(s.line) <= script_.lines.size()) {
            echoedLine_ = s.line;
            LogInfo("input line " + std::to_string(s.line) + ": " + script_.lines[size_t(s.line) - 1]);
        }
        switch (s.action) {
            case Action::Down: Input::InjectTouch(s.finger, TouchPhase::Began, s.position); break;
            case Action::Move:
                // Finger 0 goes through the mouse, since Parse also lets it move while up, when
                // there is no touch to move.
                if (s.finger == 0) Input::InjectMouseMove(s.position);  // moves touch 0 when down
                else Input::InjectTouch(s.finger, TouchPhase::Moved, s.position);
                break;
            case Action::Up: Input::InjectTouch(s.finger, TouchPhase::Ended, s.position); break;
            case Action::Cancel: Input::InjectTouch(s.finger, TouchPhase::Canceled, s.position); break;
            case Action::Quit: engine_.Quit(); break;
            case Action::Text: Input::InjectText(s.text); break;
            case Action::Snapshot: {
                std::string why = "no snapshot folder is set";
                // The default text is reported when no snapshotter is set; one that fails can
                // replace it through the pointer. Fail ends playback, so the remaining due steps
                // are not injected.
                if (!snapshotter_ || !snapshotter_(s.text, &why)) return Fail(s, "snapshot " + s.text + ": " + why);
                break;
            }
            case Action::Focus: engine_.SetFocus(s.text == "on"); break;
            case Action::Wait: break;
        }
    }
}

}  // namespace engine

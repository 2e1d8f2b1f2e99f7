// `make demo` end to end: scripts/demo.sh builds, packs and serves the demo
// into a folder of its own and plays its scripted game headless (frames back
// to back) against the sample servers. From the log and from pixels at known
// places in the snapshots: each screen came up (a snapshot of each), each
// round was settled by the game server; the run's call counts say which
// classes and host calls the game reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"
#include "engine/render/Texture.h"

using namespace velto_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text, const std::string& holding) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(holding) != std::string::npos) out.push_back(line);
    return out;
}

std::shared_ptr<engine::Texture> Shot(const fs::path& demo, const std::string& name) {
    std::string why;
    auto t = engine::Texture::LoadFromFile((demo / (name + ".png")).string(), &why);
    EXPECT_TRUE(t) << name << ".png: " << why;
    return t;
}

// The pixel at (x, y) counted from the top-left, as image viewers show it.
engine::Color At(const engine::Texture& t, int x, int y) { return t.GetPixel(x, t.height() - 1 - y); }

// Light pixels (text on the demo's dark panels) in [x0, x1) x [y0, y1), from the top-left.
int Bright(const engine::Texture& t, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const engine::Color c = At(t, x, y);
            n += c.r + c.g + c.b > 1.75f;
        }
    return n;
}

// A pixel's bytes at (x, y) from the top-left.
struct Rgb {
    int r, g, b;
};
Rgb Bytes(const engine::Texture& t, int x, int y) {
    const engine::Color c = At(t, x, y);
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
}

// The pixels of [x0, x1) x [y0, y1) (from the top-left) that a ring drawn
// in `with` adds over the same frame `without` it: white adds to every
// channel, red to red alone.
struct Ring {
    int white = 0, red = 0;
};
Ring RingAdded(const engine::Texture& with, const engine::Texture& without, int x0, int x1, int y0, int y1) {
    Ring ring;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const Rgb a = Bytes(with, x, y), b = Bytes(without, x, y);
            const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
            ring.white += dr > 30 && dg > 30 && db > 30;
            ring.red += dr > 30 && std::abs(dg) < 12 && std::abs(db) < 12;
        }
    return ring;
}

// The largest step between neighbours along row y over [x0, x1): the sum
// of the channels' differences, in bytes (a hard edge gives a large one).
int Sharpest(const engine::Texture& t, int y, int x0, int x1) {
    int most = 0;
    for (int x = x0; x + 1 < x1; ++x) {
        const Rgb a = Bytes(t, x, y), b = Bytes(t, x + 1, y);
        most = std::max(most, std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b));
    }
    return most;
}

// The last line holding `text` logged before the first line holding `before`.
std::string LastBefore(const std::string& log, const std::string& text, const std::string& before) {
    std::string last;
    for (const auto& line : Lines(log, ""))
        if (line.find(before) != std::string::npos) return last;
        else if (line.find(text) != std::string::npos) last = line;
    return {};
}

// The rows of a call-counts file by kind, then name: the rest of the row.
std::map<std::string, std::map<std::string, std::string>> CallCounts(const std::string& text) {
    std::map<std::string, std::map<std::string, std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        std::string kind, name, rest;
        std::getline(row, kind, '\t');
        std::getline(row, name, '\t');
        std::getline(row, rest);
        out[kind][name] = rest;
    }
    return out;
}

}  // namespace

// One run for all the checks (the demo's build and play is the cost).
TEST(DemoPlayTest, TheScriptedGameShowsEachScreenAndTheServerSettlesEachRound) {
    TempDir dir;
    const fs::path demo = dir / "demo", logFile = dir / "demo.log";
    setenv("DEMO_DIR", demo.c_str(), 1);
    setenv("DEMO_FAST", "1", 1);
    setenv("DEMO_YES", "1", 1);
    ChildProcess script({"/bin/bash", VELTO_SOURCE_DIR "/scripts/demo.sh", VELTO_BINARY_DIR}, logFile.string());
    ASSERT_TRUE(script.Started());
    ASSERT_TRUE(script.WaitFor(std::chrono::minutes(8))) << TempDir::Read(logFile);
    const int status = script.Wait();
    const std::string log = TempDir::Read(logFile);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

    // One snapshot of each screen, each taken once the screen was up.
    for (const char* screen : {"loading", "video", "main", "guide", "result", "table", "outline", "blur", "outline-lost",
                               "history", "rules", "settings", "dialog"}) {
        EXPECT_EQ(Lines(log, std::string("snapshot ") + screen + " written to ").size(), 1u) << screen;
        EXPECT_TRUE(fs::is_regular_file(demo / (std::string(screen) + ".png"))) << screen;
    }
    EXPECT_TRUE(Lines(log, "[error] ").empty()) << Lines(log, "[error] ").front();
    // Pixels at known places (x from the left, y from the top, on 1136 x 640).
    // The loading screen's bar is full and green as the main script starts.
    if (auto loading = Shot(demo, "loading")) {
        const engine::Color bar = At(*loading, 560, 490);
        EXPECT_GT(bar.g, 0.6f) << "the loading bar at (560, 490)";
        EXPECT_LT(bar.r, 0.45f) << "the loading bar at (560, 490)";
    }
    // A round's result: the lobby's log line at the bottom tells the last
    // round, so it changed between the lobby after the scripted rounds and
    // after the tapped ones.
    auto main = Shot(demo, "main"), result = Shot(demo, "result");
    if (main && result) {
        int changed = 0;
        for (int x = 40; x < 500; ++x)
            for (int y = 586; y < 606; ++y) changed += !(At(*main, x, y) == At(*result, x, y));
        EXPECT_GT(changed, 200) << "the lobby's log line (40..500, 586..606) did not change";
    }
    // The round history: its first row's text.
    if (auto history = Shot(demo, "history")) {
        EXPECT_GT(Bright(*history, 120, 650, 168, 188), 150) << "the history's first row";
    }
    // The rules' typewriter 0.6 s into the first page: the first line's start
    // is typed, its end and the lines below it are not yet.
    if (auto rules = Shot(demo, "rules")) {
        EXPECT_GT(Bright(*rules, 219, 300, 208, 236), 60) << "the first characters of the rules";
        EXPECT_EQ(Bright(*rules, 400, 480, 208, 236), 0) << "the end of the first line is typed already";
        EXPECT_EQ(Bright(*rules, 170, 960, 240, 380), 0) << "the second line is typed already";
    }
    // The daily bonus dialog: its title is the red link that claims it.
    if (auto dialog = Shot(demo, "dialog")) {
        int red = 0;
        for (int x = 420; x < 530; ++x)
            for (int y = 225; y < 252; ++y) {
                const engine::Color c = At(*dialog, x, y);
                red += c.r > 0.8f && c.g < 0.25f && c.b < 0.25f;
            }
        EXPECT_GT(red, 50) << "the dialog's red link";
    }
    // The guide lifts the lobby's first button above its mask: the button
    // (blue) shows bright, the third game's button (the same blue) shaded.
    if (auto guide = Shot(demo, "guide")) {
        EXPECT_GT(guide->GetPixel(150, 240).b, 0.8f) << "the lifted button at (150, 240)";
        EXPECT_LT(guide->GetPixel(850, 240).b, guide->GetPixel(150, 240).b - 0.4f) << "the shaded button at (850, 240)";
    }
    // The result dialog's frame (grey) stands in the middle of the lobby;
    // the lobby snapped before it is bare.
    if (result) {
        const engine::Color frame = result->GetPixel(330, 200);
        EXPECT_NEAR(frame.r, 0.2f, 0.02f) << "the result dialog's frame at (330, 200)";
        EXPECT_NEAR(frame.b, 0.2f, 0.02f) << "the result dialog's frame at (330, 200)";
    }
    if (main) {
        const Rgb under = Bytes(*main, 330, 440);
        EXPECT_FALSE(under.r == 51 && under.g == 51 && under.b == 51) << "a result dialog over the lobby";
    }
    // The table view: two rounds played on the 3D table, each snapped with
    // its things at rest, through the same camera. The won coin's ring is
    // white, the lost dice's red; each ring is there only while its things
    // are the ones played. Places: each thing's box on the 1136 x 640 frame.
    EXPECT_NE(LastBefore(log, "[demo] table at rest: ", "snapshot outline written").find("coin WIN, outline normal"),
              std::string::npos)
        << "the round snapped as \"outline\" is a won coin toss";
    EXPECT_NE(LastBefore(log, "[demo] table at rest: ", "snapshot outline-lost written").find("dice LOSE, outline red"),
              std::string::npos)
        << "the round snapped as \"outline-lost\" is a lost dice round";
    auto outline = Shot(demo, "outline"), lost = Shot(demo, "outline-lost"), blurred = Shot(demo, "blur");
    if (outline && lost) {
        struct Box {
            const char* thing;
            int x0, x1, y0, y1;
        };
        const Box coin{"coin", 640, 830, 230, 370};
        for (const Box& die : {Box{"white die", 320, 490, 195, 370}, Box{"red die", 485, 615, 130, 275}}) {
            const Ring red = RingAdded(*lost, *outline, die.x0, die.x1, die.y0, die.y1);
            EXPECT_GT(red.red, 300) << "the lost round's red ring around the " << die.thing;
            EXPECT_EQ(red.white, 0) << "a white ring around the lost " << die.thing;
            const Ring none = RingAdded(*outline, *lost, die.x0, die.x1, die.y0, die.y1);
            EXPECT_EQ(none.white + none.red, 0) << "a ring around the " << die.thing << " in the coin's round";
        }
        const Ring white = RingAdded(*outline, *lost, coin.x0, coin.x1, coin.y0, coin.y1);
        EXPECT_GT(white.white, 300) << "the won round's ring around the coin";
        EXPECT_EQ(white.red, 0) << "a red ring around the won coin";
        const Ring none = RingAdded(*lost, *outline, coin.x0, coin.x1, coin.y0, coin.y1);
        EXPECT_EQ(none.white + none.red, 0) << "a ring around the coin in the dice's round";
    }
    // The coin's result dialog over the same table: the table's left edge
    // (its cloth against the floor, left of the dialog) is smoothed by the
    // scene camera's blur, while the dialog's heading stays sharp.
    if (outline && blurred) {
        for (int y : {220, 300, 380}) {
            const int sharp = Sharpest(*outline, y, 60, 280), soft = Sharpest(*blurred, y, 60, 280);
            EXPECT_GT(sharp, 60) << "the table's left edge on row " << y;
            EXPECT_LT(soft * 4, sharp) << "the table's left edge on row " << y << " behind the dialog, not blurred";
        }
        int heading = 0;
        for (int y = 170; y < 200; ++y) heading = std::max(heading, Sharpest(*blurred, y, 420, 710));
        EXPECT_GT(heading, 300) << "the dialog's heading (420..710, 170..200), not sharp";
        const Rgb frame = Bytes(*blurred, 330, 440);
        EXPECT_TRUE(frame.r == 51 && frame.g == 51 && frame.b == 51) << "the dialog's frame at (330, 440)";
    }
    // The script's three rounds and the five tapped, each also told as
    // settled (game and outcome) when its reply came.
    std::vector<std::string> rounds;
    for (const auto& line : Lines(log, "[demo] round "))
        if (line.find(" settled ") == std::string::npos) rounds.push_back(line);
    ASSERT_EQ(rounds.size(), 8u) << log;
    const std::regex told(R"(\[demo\] round (coin|dice|finger) settled (WIN|LOSE|DRAW)$)");
    const auto settledLines = Lines(log, " settled ");
    EXPECT_EQ(settledLines.size(), 8u) << log;
    for (const auto& line : settledLines) EXPECT_TRUE(std::regex_search(line, told)) << line;
    // The server numbers the player's rounds after the 40 it arrives with
    // (--past-rounds), one after another.
    const std::regex settled(R"(\[demo\] round (\d+) .*\((script|tap), server round (\d+)\))");
    for (size_t i = 0; i < rounds.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(rounds[i], m, settled)) << rounds[i];
        EXPECT_EQ(std::stoi(m[3].str()), std::stoi(m[1].str()) + 40) << rounds[i];
        EXPECT_EQ(m[2].str(), i < 3 ? "script" : "tap") << rounds[i];
    }
    EXPECT_EQ(Lines(TempDir::Read(demo / "gameserver.log"), " /game/round ").size(), 8u);

    auto counts = CallCounts(TempDir::Read(demo / "call-counts.txt"));
    auto& classes = counts["class"];
    auto& hosts = counts["host"];
    // The game reached the host: Main ran once, the panel's bridge was called.
    EXPECT_EQ(hosts["Main"], "1");
    EXPECT_NE(hosts["UILuaBridgeInvoke"], "0");
    EXPECT_EQ(classes.count("SoundManager"), 1u);
    EXPECT_NE(classes["Button"].rfind("component\t0\t", 0), 0u) << "buttons were made: " << classes["Button"];
    EXPECT_NE(hosts["OnApplicationFocus"], "0") << "the script's focus lines";

    // Every class, component kind and host-to-Lua call is reached by the
    // game, apart from the exceptions kept beside this test (each with its
    // reason).
    std::set<std::string> excepted;
    {
        std::istringstream ex(TempDir::Read(VELTO_SOURCE_DIR "/tests/e2e/DemoCoverageExceptions.txt"));
        for (std::string line; std::getline(ex, line);) {
            std::istringstream words(line);
            std::string kind, name, reason;
            if (line.empty() || line[0] == '#' || !(words >> kind >> name)) continue;
            std::getline(words, reason);
            EXPECT_NE(reason.find_first_not_of(' '), std::string::npos) << "an exception needs its reason: " << line;
            excepted.insert(kind + " " + name);
        }
    }
    std::vector<std::string> gaps;
    for (const auto& [name, row] : classes) {
        const bool component = row.starts_with("component\t");
        const std::string n = row.substr(row.find('\t') + 1);  // instantiations, calls
        const std::string made = n.substr(0, n.find('\t')), calls = n.substr(n.find('\t') + 1);
        if ((component ? made : calls) == "0") gaps.push_back((component ? "component " : "class ") + name);
    }
    for (const auto& [name, calls] : hosts)
        if (calls == "0") gaps.push_back("host " + name);
    std::erase_if(gaps, [&](const std::string& g) { return excepted.count(g) != 0; });
    std::string listed;
    for (const auto& g : gaps) listed += g + "\n";
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " classes and host calls the demo never reached:\n" << listed;

    // The game ended the run itself, through the platform's exit, once its
    // rounds were over; then the usual teardown ran to its end.
    EXPECT_EQ(Lines(log, "[demo] quit: the player leaves after ").size(), 1u) << log;
    EXPECT_EQ(Lines(log, "the game asked to quit (exitGame)").size(), 1u) << log;
    EXPECT_TRUE(Lines(log, "stopped at the run's limit").empty()) << log;
    EXPECT_LT(log.find("the game asked to quit"), log.find("finish reInt")) << log;
    EXPECT_EQ(counts["op"]["SdkManager.ExitGame"], "1");
}

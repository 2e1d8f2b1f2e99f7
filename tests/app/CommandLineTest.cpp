/*
 * Checks how ParseCommandLine turns a list of words into a command, its options and, for a bad
 * line, an error text. Each line is written as one string and cut up by Split, without the program
 * name in front. The tests of good lines read the parsed fields and the values left when an option
 * is absent; the last test is a table of bad lines, each with a fragment its error must contain.
 * The run and dev commands share one set of run options, to which dev adds its own block.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using app::CommandLine;
using app::ParseCommandLine;

// Cuts at whitespace and knows no quotes, so an option value in these lines cannot hold a space.
// An empty string gives an empty list, which is how the table of bad lines tests a missing
// command.
std::vector<std::string> Split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(CommandLine, GoodRunLines) {
    auto cl = ParseCommandLine(Split(
        "run --package app.zip --data d --server https://cdn.test/res/ --yes --frames 120 --snapshot s.png "
        "--input in.txt --window"));
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_EQ(cl.command, CommandLine::Command::Run);
    EXPECT_EQ(cl.run.package, "app.zip");
    EXPECT_EQ(cl.run.data, "d");
    EXPECT_EQ(cl.run.server, "https://cdn.test/res/");
    EXPECT_TRUE(cl.run.yes);
    EXPECT_EQ(cl.run.frames, 120u);
    // Zero stands for a limit that was not given. It cannot be mistaken for a given one, because
    // both --frames 0 and --seconds 0 are refused.
    EXPECT_EQ(cl.run.seconds, 0.0);
    EXPECT_EQ(cl.run.snapshot, "s.png");
    EXPECT_EQ(cl.run.input, "in.txt");
    EXPECT_TRUE(cl.run.window);

    // The other spelling, --name=value, with the options in a different order. The whole result is
    // replaced, so the zero, false and empty values below are defaults and not left over from the
    // first line.
    cl = ParseCommandLine(Split("run --data=d --package=p.zip --seconds 2.5"));
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_EQ(cl.run.seconds, 2.5);
    EXPECT_EQ(cl.run.frames, 0u);
    EXPECT_FALSE(cl.run.yes);
    EXPECT_FALSE(cl.run.window);
    EXPECT_TRUE(cl.run.server.empty());
}

TEST(CommandLine, DownloadOptions) {
    auto cl = ParseCommandLine(
        Split("run --package p.zip --data d --download-jobs 8 --ca-file ca.pem --allow-http --trust-key pub.pem"));
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_EQ(cl.run.trustKey, "pub.pem");
    EXPECT_EQ(cl.run.downloadJobs, 8u);
    EXPECT_EQ(cl.run.caFile, "ca.pem");
    EXPECT_TRUE(cl.run.allowHttp);
    cl = ParseCommandLine(Split("run --package p.zip --data d"));
    EXPECT_TRUE(cl.run.trustKey.empty());
    // Zero means no job count was given; as an explicit value it is refused, and so is 17.
    EXPECT_EQ(cl.run.downloadJobs, 0u);
    EXPECT_FALSE(cl.run.allowHttp);
}

TEST(CommandLine, LooseScriptsAreOffUnlessAsked) {
    EXPECT_FALSE(ParseCommandLine(Split("run --package p.zip --data d")).run.looseScripts);
    EXPECT_TRUE(ParseCommandLine(Split("run --package p.zip --data d --loose-scripts")).run.looseScripts);
}

TEST(CommandLine, FastIsOffUnlessAsked) {
    EXPECT_FALSE(ParseCommandLine(Split("run --package p.zip --data d")).run.fast);
    EXPECT_TRUE(ParseCommandLine(Split("run --package p.zip --data d --fast")).run.fast);
    EXPECT_TRUE(ParseCommandLine(Split("dev src --fast")).run.fast);
    // The clash with --window holds for dev as well; the table of bad lines has the same pair for
    // run.
    EXPECT_NE(ParseCommandLine(Split("dev src --fast --window")).error.find("--fast runs headless"), std::string::npos);
}

TEST(CommandLine, AudioOutNamesTheWavFile) {
    EXPECT_EQ(ParseCommandLine(Split("run --package p.zip --data d --audio-out mix.wav")).run.audioOut, "mix.wav");
    // An empty name means no WAV file was asked for, which is why an explicit --audio-out= is an
    // error.
    EXPECT_EQ(ParseCommandLine(Split("run --package p.zip --data d")).run.audioOut, "");
}

TEST(CommandLine, GoodDevAndLuaApiLines) {
    auto cl = ParseCommandLine(Split("dev game --window --seconds 2 --snapshot s.png --input t.txt --fresh --cache c"));
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_EQ(cl.command, CommandLine::Command::Dev);
    // The dev block is set for a dev line; this must hold before the lines below dereference it.
    ASSERT_TRUE(cl.run.dev);
    EXPECT_EQ(cl.run.dev->source, "game");
    EXPECT_EQ(cl.run.dev->cache, "c");
    EXPECT_TRUE(cl.run.dev->fresh);
    EXPECT_TRUE(cl.run.window);
    EXPECT_EQ(cl.run.seconds, 2.0);
    EXPECT_EQ(cl.run.snapshot, "s.png");
    EXPECT_EQ(cl.run.input, "t.txt");
    // The folder alone is enough: dev needs neither --package nor --data, and the parser leaves
    // the cache path empty instead of choosing one.
    cl = ParseCommandLine(Split("dev game"));
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_TRUE(cl.run.dev->cache.empty());
    EXPECT_FALSE(cl.run.dev->fresh);
    cl = ParseCommandLine(Split("lua-api docs"));
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_EQ(cl.command, CommandLine::Command::LuaApi);
    EXPECT_EQ(cl.luaApiDir, "docs");
}

TEST(CommandLine, GoodServeAndHelpLines) {
    auto cl = ParseCommandLine(Split("serve tree --port 8080"));
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_EQ(cl.command, CommandLine::Command::Serve);
    EXPECT_EQ(cl.serve.dir, "tree");
    EXPECT_EQ(cl.serve.port, 8080);
    // Port 0, which in socket use asks the system for a free port, is a valid value here, unlike a
    // zero frame count. The option may also come before the folder.
    cl = ParseCommandLine(Split("serve --port 0 tree"));
    ASSERT_TRUE(cl.ok()) << cl.error;
    EXPECT_EQ(cl.serve.port, 0);

    // Help wins over missing arguments: "run --help" has no --package or --data and "serve -h" has
    // no folder, yet both parse without an error.
    for (const char* line : {"--help", "-h", "help", "run --help", "serve -h"}) {
        cl = ParseCommandLine(Split(line));
        ASSERT_TRUE(cl.ok()) << line;
        EXPECT_EQ(cl.command, CommandLine::Command::Help) << line;
        EXPECT_NE(cl.help.find("velto run --package FILE --data DIR"), std::string::npos);
        EXPECT_NE(cl.help.find("velto serve DIR [--port N]"), std::string::npos);
    }
}

TEST(CommandLine, BadLinesSayWhyInOneLine) {
    // Each pair is a line and a fragment of its error. The number cases cover words, zero,
    // fractions, negatives, trailing letters, infinity and overflow; 65536 is one past the highest
    // port, 65535. Where only a bare word such as "bogus" or "frames" is expected, the error has
    // to name the option but its wording is left open.
    const std::pair<const char*, const char*> cases[] = {
        {"", "no command"},
        {"launch", "unknown command 'launch'"},
        {"run --data d", "needs --package"},
        {"run --package p.zip", "needs --data"},
        {"run --package p.zip --data d --frames 10 --seconds 1", "not both"},
        {"run --package p.zip --data d --fast --window", "--fast runs headless"},
        {"run --package p.zip --data d --frames ten", "bad --frames 'ten'"},
        {"run --package p.zip --data d --frames 0", "bad --frames '0'"},
        {"run --package p.zip --data d --frames 1.5", "bad --frames '1.5'"},
        {"run --package p.zip --data d --frames=-3", "bad --frames '-3'"},
        {"run --package p.zip --data d --frames 99999999999999999999999", "bad --frames"},
        {"run --package p.zip --data d --seconds 0", "bad --seconds '0'"},
        {"run --package p.zip --data d --seconds=-1", "bad --seconds"},
        {"run --package p.zip --data d --seconds inf", "bad --seconds 'inf'"},
        {"run --package p.zip --data d --seconds 2s", "bad --seconds '2s'"},
        {"run --package p.zip --data d --server ftp://x/", "bad --server"},
        {"run --package p.zip --data d --frames 1 --frames 2", "--frames given more than once"},
        {"run --package p.zip --data d extra", "unexpected argument 'extra'"},
        {"run --package p.zip --data d --bogus", "bogus"},
        {"run --package p.zip --data d --frames", "frames"},
        {"run --package p.zip --data d --download-jobs 0", "bad --download-jobs '0'"},
        {"run --package p.zip --data d --download-jobs 17", "bad --download-jobs '17'"},
        {"run --package p.zip --data d --audio-out=", "--audio-out needs a file name"},
        {"dev", "dev needs a content folder"},
        {"dev a b", "unexpected argument 'b'"},
        {"dev a --frames 1 --seconds 1", "not both"},
        {"dev a --seconds 0", "bad --seconds '0'"},
        {"dev a --cache=", "--cache needs a folder"},
        {"dev a --package p.zip", "package"},
        {"lua-api", "lua-api needs a folder"},
        {"lua-api a b", "lua-api needs a folder"},
        {"serve", "serve needs a folder"},
        {"serve a b", "unexpected argument 'b'"},
        {"serve a --port 65536", "bad --port '65536'"},
        {"serve a --port http", "bad --port 'http'"},
    };
    for (auto& [line, want] : cases) {
        auto cl = ParseCommandLine(Split(line));
        EXPECT_FALSE(cl.ok()) << line;
        // A substring match, so the rest of the message can change without breaking the table; the
        // failure text shows the line and the error it really gave.
        EXPECT_NE(cl.error.find(want), std::string::npos) << line << " -> " << cl.error;
        EXPECT_EQ(cl.error.find('\n'), std::string::npos) << line;
    }
}

}  // namespace

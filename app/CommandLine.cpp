/*
 * Turns the command line into a CommandLine value: the command chosen, its options, or the text of
 * an error. ParseCommandLine picks a parser by the first word; that parser declares its options to
 * cxxopts, lets ParseWith run it, reads values as text through Single, and only then converts and
 * checks them. Problems go into one error string, where the first one found is kept, so each stage
 * looks at it before adding another. Asking for help replaces the command with Help and ends the
 * parse. Files and folders named here are not looked up; App does that when it starts.
 */
#include "app/CommandLine.h"

// GCC 12 warns about its own <regex> (used inside cxxopts) under the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <cxxopts.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <charconv>
#include <cmath>
#include <optional>

namespace app {
namespace {

// The highest --frames that CheckBounds takes. At 60 frames a second it is more than 500 years, so
// no real run meets it, and a larger number is refused even when it fits in 64 bits.
constexpr uint64_t kMaxFrames = 1'000'000'000'000ull;

// Takes the text only when all of it is one decimal number. from_chars skips no spaces and takes
// no sign for an unsigned type, so " 5", "+5" and "-5" fail, and a number over 64 bits gives an
// error code. It stops quietly at the first odd character, which is why the end pointer is
// compared: "60x" reads 60 but stops at the x, so the result is false.
bool WholeNumber(const std::string& s, uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Works as WholeNumber does, for decimals such as "0.5" or "1e3", and reads a point as the decimal
// mark whatever the locale. from_chars also accepts "inf" and "nan", so the isfinite test is what
// keeps them out; in that case `out` has already been written, and callers must go by the result.
bool RealNumber(const std::string& s, double& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// Parses a sub-command's arguments (args[0] is its name); nullopt when
// --help was asked for, which `cl` then says.
std::optional<cxxopts::ParseResult> ParseWith(cxxopts::Options& o, const std::vector<std::string>& args,
                                              CommandLine& cl) {
    // The descriptions stay empty because the help shown is HelpText, not the one cxxopts can
    // generate. A new option therefore needs its declaration in a parser and its lines in
    // HelpText.
    o.add_options()("h,help", "");
    // cxxopts skips argv[0] as the program name, and the sub-command's name in args[0] fills that
    // place. The pointers borrow the strings in `args`, so those must stay unchanged until the
    // parse is done.
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    // Throws on an unknown option or a missing value, before help is looked at; ParseCommandLine
    // catches it.
    auto r = o.parse(int(argv.size()), argv.data());
    if (!r.count("help")) return r;
    // Overwrites the command set by ParseCommandLine, so help wins over checks the parser would
    // make next, such as a missing --package.
    cl.command = CommandLine::Command::Help;
    cl.help = HelpText();
    return std::nullopt;
}

// Options that take a value, given at most once.
std::string Single(const cxxopts::ParseResult& r, const std::string& name, std::string& error) {
    // Absent and given-but-empty both come back as an empty string. Callers that must tell them
    // apart also ask r.count(name).
    if (!r.count(name)) return {};
    // An error already present is kept, so with several repeated options the one read first is
    // reported.
    if (r.count(name) > 1 && error.empty()) error = "--" + name + " given more than once";
    return r[name].as<std::string>();
}

// The harness options `run` and `dev` share.
void ParseHarness(const cxxopts::ParseResult& r, RunOptions& run, std::string& err) {
    run.callCounts = Single(r, "call-counts", err);
    run.snapshotDir = Single(r, "snapshot-dir", err);
    // `err` may also hold an error from the caller's earlier reads; leaving here keeps it from
    // being replaced below.
    if (!err.empty()) return;
    if (r.count("call-counts") && run.callCounts.empty()) err = "--call-counts needs a file name";
    else if (r.count("snapshot-dir") && run.snapshotDir.empty()) err = "--snapshot-dir needs a folder";
}

// The bound, input and snapshot options `run` and `dev` share: their
// values read (a repeated one is an error), then checked.
struct Bounds {
    // Kept as text until CheckBounds, so that repeats are reported before bad values and the
    // message can quote what was typed.
    std::string frames, seconds;
};

Bounds ReadBounds(const cxxopts::ParseResult& r, RunOptions& run, std::string& err) {
    run.snapshot = Single(r, "snapshot", err);
    run.input = Single(r, "input", err);
    // Braces evaluate left to right, so a repeated --frames is found before a repeated --seconds.
    Bounds b{Single(r, "frames", err), Single(r, "seconds", err)};
    // Flags are read by their count, so giving one twice is no error, unlike an option with a
    // value.
    run.window = r.count("window") > 0;
    run.fast = r.count("fast") > 0;
    return b;
}

// False with `err` set when a value is wrong.
bool CheckBounds(const cxxopts::ParseResult& r, const Bounds& b, RunOptions& run, std::string& err) {
    // The first matching branch gives the message, and the conversions inside the conditions store
    // the numbers in `run` as they go. Each starts with a count test, so an option left out keeps
    // its default. Zero is refused because App's stop hook reads 0 as no limit: "--frames 0"
    // converts well, then fails on run.frames == 0.
    if (r.count("frames") && r.count("seconds")) err = "give --frames or --seconds, not both";
    else if (run.fast && run.window) err = "--fast runs headless: leave out --window";
    else if (r.count("frames") && (!WholeNumber(b.frames, run.frames) || run.frames == 0 || run.frames > kMaxFrames))
        err = "bad --frames '" + b.frames + "': expected a whole number of frames from 1";
    else if (r.count("seconds") && (!RealNumber(b.seconds, run.seconds) || run.seconds <= 0))
        err = "bad --seconds '" + b.seconds + "': expected a number of seconds above 0";
    else if (r.count("snapshot") && run.snapshot.empty()) err = "--snapshot needs a file name";
    else if (r.count("input") && run.input.empty()) err = "--input needs a file name";
    // Looks at the whole error string, so the caller should come in with it empty.
    return err.empty();
}

// The sequence for `dev`: read, then the shared harness options, then the checks, which are
// skipped once any error is set. ParseRun calls the same steps itself, since it has more options
// to read before its checks begin.
void ParseBounds(const cxxopts::ParseResult& r, RunOptions& run, std::string& err) {
    const Bounds b = ReadBounds(r, run, err);
    ParseHarness(r, run, err);
    if (err.empty()) CheckBounds(r, b, run, err);
}

void ParseRun(const std::vector<std::string>& args, CommandLine& cl) {
    cxxopts::Options o("velto run");
    // Numbers are declared as strings too, so that a bad one gets the messages written here and
    // not those of cxxopts.
    o.add_options()("package", "", cxxopts::value<std::string>())("data", "", cxxopts::value<std::string>())(
        "server", "", cxxopts::value<std::string>())("yes", "")("frames", "", cxxopts::value<std::string>())(
        "seconds", "", cxxopts::value<std::string>())("snapshot", "", cxxopts::value<std::string>())(
        "input", "", cxxopts::value<std::string>())("window", "")(
        "download-jobs", "", cxxopts::value<std::string>())("ca-file", "", cxxopts::value<std::string>())(
        "allow-http", "")("loose-scripts", "")("audio-out", "", cxxopts::value<std::string>())(
        "trust-key", "", cxxopts::value<std::string>())("fast", "")("call-counts", "", cxxopts::value<std::string>())(
        "snapshot-dir", "", cxxopts::value<std::string>())("soak", "")("live-counts", "", cxxopts::value<std::string>());
    auto parsed = ParseWith(o, args, cl);
    if (!parsed) return;
    const auto& r = *parsed;
    // `run` declares no positional argument, so any stray word ends up in the unmatched list and
    // is refused.
    if (!r.unmatched().empty()) {
        cl.error = "unexpected argument '" + r.unmatched().front() + "'";
        return;
    }
    auto& run = cl.run;
    std::string& err = cl.error;
    // All valued options are read before any is checked. When several are repeated, the one
    // reported follows this reading order, not the order typed.
    run.package = Single(r, "package", err);
    run.data = Single(r, "data", err);
    run.server = Single(r, "server", err);
    const Bounds bounds = ReadBounds(r, run, err);
    const std::string jobs = Single(r, "download-jobs", err);
    run.caFile = Single(r, "ca-file", err);
    run.audioOut = Single(r, "audio-out", err);
    run.trustKey = Single(r, "trust-key", err);
    run.allowHttp = r.count("allow-http") > 0;
    run.looseScripts = r.count("loose-scripts") > 0;
    run.yes = r.count("yes") > 0;
    run.soak = r.count("soak") > 0;
    const std::string live = Single(r, "live-counts", err);
    ParseHarness(r, run, err);
    if (!err.empty()) return;

    // One chain, so the first failing check decides the message. CheckBounds sits in the middle:
    // on failure it has set the error and the function returns, on success the chain goes on to
    // the checks below it.
    if (r.count("live-counts") && (!RealNumber(live, run.liveCounts) || run.liveCounts <= 0))
        err = "bad --live-counts '" + live + "': expected a number of seconds above 0";
    else if (r.count("package") == 0 || run.package.empty()) err = "run needs --package FILE";
    else if (r.count("data") == 0 || run.data.empty()) err = "run needs --data DIR";
    else if (!CheckBounds(r, bounds, run, err)) return;
    else if (r.count("server") && !run.server.starts_with("http://") && !run.server.starts_with("https://"))
        err = "bad --server '" + run.server + "': expected an http:// or https:// URL";
    else if (r.count("ca-file") && run.caFile.empty()) err = "--ca-file needs a file name";
    else if (r.count("audio-out") && run.audioOut.empty()) err = "--audio-out needs a file name";
    else if (r.count("trust-key") && run.trustKey.empty()) err = "--trust-key needs a file name";
    else if (r.count("download-jobs")) {
        // A valid --download-jobs enters this branch as well, so it has to stay last: a check
        // placed after it in the chain would be skipped whenever the option is given.
        uint64_t n = 0;
        // The range test runs on the 64-bit value, so the cast below loses nothing. Without the
        // option downloadJobs keeps its default, and App::Boot leaves the update settings' own
        // number in place when it is 0.
        if (!WholeNumber(jobs, n) || n < 1 || n > 16)
            err = "bad --download-jobs '" + jobs + "': expected a whole number from 1 to 16";
        else run.downloadJobs = unsigned(n);
    }
}

void ParseDev(const std::vector<std::string>& args, CommandLine& cl) {
    cxxopts::Options o("velto dev");
    o.add_options()("src", "", cxxopts::value<std::vector<std::string>>())("frames", "", cxxopts::value<std::string>())(
        "seconds", "", cxxopts::value<std::string>())("snapshot", "", cxxopts::value<std::string>())(
        "input", "", cxxopts::value<std::string>())("window", "")("fresh", "")("cache", "", cxxopts::value<std::string>())(
        "fast", "")("call-counts", "", cxxopts::value<std::string>())("snapshot-dir", "", cxxopts::value<std::string>());
    // Sends bare words to --src. It is a list so that a second word is collected and can be named
    // in the error, instead of replacing the first.
    o.parse_positional({"src"});
    auto parsed = ParseWith(o, args, cl);
    if (!parsed) return;
    const auto& r = *parsed;
    const auto srcs = r.count("src") ? r["src"].as<std::vector<std::string>>() : std::vector<std::string>{};
    // Testing for an empty list first keeps front() valid; an empty argument counts as no folder.
    if (srcs.empty() || srcs.front().empty()) {
        cl.error = "dev needs a content folder: velto dev SRC";
        return;
    }
    if (srcs.size() > 1) {
        cl.error = "unexpected argument '" + srcs[1] + "'";
        return;
    }
    DevOptions dev;
    dev.source = srcs.front();
    dev.cache = Single(r, "cache", cl.error);
    dev.fresh = r.count("fresh") > 0;
    // Asks for no earlier error, so a repeated --cache keeps its own message.
    if (cl.ok() && r.count("cache") && dev.cache.empty()) cl.error = "--cache needs a folder";
    ParseBounds(r, cl.run, cl.error);
    // Having a value in run.dev is what makes App prepare the cache and set the package and data
    // paths from it, which is why neither is asked for here.
    cl.run.dev = std::move(dev);
}

void ParseServe(const std::vector<std::string>& args, CommandLine& cl) {
    cxxopts::Options o("velto serve");
    o.add_options()("port", "", cxxopts::value<std::string>())("dir", "", cxxopts::value<std::vector<std::string>>());
    o.parse_positional({"dir"});
    auto parsed = ParseWith(o, args, cl);
    if (!parsed) return;
    const auto& r = *parsed;
    const auto dirs = r.count("dir") ? r["dir"].as<std::vector<std::string>>() : std::vector<std::string>{};
    if (dirs.empty() || dirs.front().empty()) {
        cl.error = "serve needs a folder: velto serve DIR";
        return;
    }
    if (dirs.size() > 1) {
        cl.error = "unexpected argument '" + dirs[1] + "'";
        return;
    }
    cl.serve.dir = dirs.front();
    const std::string port = Single(r, "port", cl.error);
    // Stays 0 when --port is left out, which asks for a free port; an explicit "--port 0" does the
    // same.
    uint64_t p = 0;
    // Checked as 64 bits before narrowing, so 70000 is refused here and cannot wrap into a valid
    // port. The assignment below runs even after an error, and Main stops on that error before
    // using it.
    if (cl.ok() && r.count("port") && (!WholeNumber(port, p) || p > 65535))
        cl.error = "bad --port '" + port + "': expected a number from 0 to 65535";
    cl.serve.port = int(p);
}

}  // namespace

std::string HelpText() {
    // A raw string, printed exactly as it stands, with its final newline. A closing parenthesis
    // directly followed by a double quote would end it early, so the text must not contain that
    // pair.
    return R"(velto: the game host

usage:
  velto run --package FILE --data DIR [--server URL] [--yes]
            [--frames N | --seconds S] [--snapshot PNG] [--input FILE] [--window]
            [--download-jobs N] [--ca-file PEM] [--allow-http] [--loose-scripts]
            [--audio-out WAV] [--trust-key PEM] [--fast] [--call-counts FILE]
            [--snapshot-dir DIR] [--soak] [--live-counts SECONDS]
  velto dev SRC [--window] [--frames N | --seconds S] [--input FILE] [--snapshot PNG]
            [--fresh] [--cache DIR] [--fast] [--call-counts FILE] [--snapshot-dir DIR]
  velto lua-api OUT_DIR
  velto serve DIR [--port N]
  velto --help

velto run: boots the game in the application package and runs its frame loop
(headless unless --window; a headless run steps its clock by 1/60 s a
frame, so the same run gives the same frames and sound).
  --package FILE   the application package (a zip archive holding assets/)
  --data DIR       the writable data folder (made when missing)
  --server URL     resource server base URL, in place of the built-in one
  --yes            confirm every dialog
  --frames N       stop after N frames
  --seconds S      stop after S seconds
  --snapshot PNG   write the last frame to PNG on exit
  --input FILE     play the scripted touches in FILE
  --window         open a window; the mouse acts as a finger
  --download-jobs N  content files downloaded and unpacked at once (1-16, default 1)
  --ca-file PEM    CA certificates for an https resource server with its own CA
  --allow-http     allow plain http to a resource server on another machine
                   (content is then not protected in transit)
  --loose-scripts  let Lua scripts in DIR/Android/Lua/ override the packaged
                   ones (for script development: no manifest covers them)
  --audio-out WAV  write the final mix (44100 Hz, 16-bit stereo) to WAV
  --trust-key PEM  take only server sets signed with this Ed25519 public key
                   (velto-pack keygen); in place of the built-in key
  --fast           run frames back to back instead of 60 a second; while
                   network replies or download jobs are awaited, wait for
                   them instead of running frames, so the same run against
                   the same servers gives the same frames
  --call-counts FILE  write to FILE, at the end, how often each class and
                   operation the scripts reach was used, each function the
                   host calls in the scripts was called, and each component
                   kind was made (tab-separated rows)
  --snapshot-dir DIR  where the input script's "snapshot NAME" steps write
                   NAME.png (made when missing)
  --soak           for long unattended runs: the game's own requests to quit
                   are refused (logged), and each input script line is
                   logged as it starts
  --live-counts SECONDS  log the live objects, components, pooled objects,
                   textures and Lua memory every SECONDS of the run

velto dev: runs the content source folder SRC (the layout velto-pack bundles
takes) with no server: its bundles are built into a cache folder (only what
changed), scripts are read from SRC/Lua, and changes are reloaded while it
runs; a Lua error shows over the game until the next good reload.
  --fresh          start with an empty data folder
  --cache DIR      the cache folder (default: ~/.cache/velto/dev/NAME-HASH,
                   or under $XDG_CACHE_HOME); must lie outside SRC
  --window, --frames, --seconds, --input, --snapshot, --fast, --call-counts,
  --snapshot-dir:  as for run

velto lua-api: writes the Lua API reference (lua-api.md) and the annotations
for the Lua language server (velto.d.lua), generated from the host's
registrations, into OUT_DIR.

velto serve: serves the files under DIR over HTTP on 127.0.0.1, with byte
ranges, prints the URL and serves until stopped (Ctrl-C).
  --port N         the port (default: a free one)

Exit status is 0 on success; otherwise non-zero, with the reason on stderr.
)";
}

// Expects the arguments without the program's name, which Main has removed. Failures are returned
// in the result, and an empty list is answered before front() is called.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    if (args.empty()) {
        cl.error = "no command given";
        return cl;
    }
    const std::string& cmd = args.front();
    try {
        if (cmd == "--help" || cmd == "-h" || cmd == "help") {
            cl.command = CommandLine::Command::Help;
            cl.help = HelpText();
        } else if (cmd == "run") {
            // Set before the parser runs, because ParseWith may change it to Help.
            cl.command = CommandLine::Command::Run;
            ParseRun(args, cl);
        } else if (cmd == "dev") {
            cl.command = CommandLine::Command::Dev;
            ParseDev(args, cl);
        } else if (cmd == "lua-api") {
            cl.command = CommandLine::Command::LuaApi;
            // Parsed by hand, as it takes exactly one argument and no options. Help is recognised
            // only as that single argument; any other word starting with '-' is refused, so a
            // mistyped option does not become a folder name.
            if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
                cl.command = CommandLine::Command::Help;
                cl.help = HelpText();
            } else if (args.size() != 2 || args[1].empty() || args[1][0] == '-') {
                cl.error = "lua-api needs a folder: velto lua-api OUT_DIR";
            } else {
                cl.luaApiDir = args[1];
            }
        } else if (cmd == "serve") {
            cl.command = CommandLine::Command::Serve;
            ParseServe(args, cl);
        } else {
            cl.error = "unknown command '" + cmd + "'";
        }
    } catch (const cxxopts::exceptions::exception& e) {
        // Turns what cxxopts throws while parsing into an ordinary error, so Main reports it with
        // status 2 like any other wrong command line.
        cl.error = e.what();
    }
    return cl;
}

}  // namespace app

#pragma once
// The `velto` command line. Kept stable: scripts and users rely on it.
//
//   velto run --package FILE --data DIR [--server URL] [--yes]
//             [--frames N | --seconds S] [--snapshot PNG] [--input FILE] [--window]
//             [--download-jobs N] [--ca-file PEM] [--allow-http] [--loose-scripts]
//             [--audio-out WAV] [--trust-key PEM] [--fast] [--call-counts FILE]
//             [--snapshot-dir DIR] [--soak] [--live-counts SECONDS]
//   velto dev SRC [--window] [--frames N | --seconds S] [--input FILE] [--snapshot PNG]
//             [--fresh] [--cache DIR] [--fast] [--call-counts FILE] [--snapshot-dir DIR]
//   velto lua-api OUT_DIR
//   velto serve DIR [--port N]
//   velto --help
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// `velto dev`: the content source folder run directly.
struct DevOptions {
    std::string source;  // the content source folder (the layout velto-pack bundles takes)
    std::string cache;   // where its bundles and data folder go; empty: the user's cache folder
    bool fresh = false;  // clear the data folder first
};

struct RunOptions {
    std::string package;   // the application package (zip with assets/)
    std::string data;      // the writable data folder
    std::string server;    // resource server base URL; empty: the constant table's
    bool yes = false;      // confirm every dialog
    uint64_t frames = 0;   // 0: no frame bound
    double seconds = 0.0;  // 0: no time bound
    std::string snapshot;  // PNG written at the end; empty: none
    std::string input;     // scripted touches; empty: none
    bool window = false;
    unsigned downloadJobs = 0;  // 0: the default (1); files downloaded and unpacked at once
    bool allowHttp = false;     // plain http to a resource server that is not on this machine
    std::string caFile;         // CA bundle (PEM) for a self-hosted https resource server
    bool looseScripts = false;  // scripts in the data folder's Lua folder override the packaged ones
    std::string audioOut;       // the final mix written as a WAV file; empty: none
    std::string trustKey;       // public key (PEM) server sets must be signed with; empty: the built-in one
    std::optional<DevOptions> dev;  // `velto dev`: package and data come from the dev cache
    bool fast = false;          // frames back to back; waits on the network instead of running frames
    std::string callCounts;     // the run's call counts written here at the end; empty: none
    std::string snapshotDir;    // where the input script's snapshot steps write NAME.png; empty: none
    bool soak = false;          // the game's own quit requests refused, the scripted inputs logged
    double liveCounts = 0.0;    // a line of live counts every this many seconds; 0: none
    int dialogInput = 0;        // where answers to start-up dialogs are read (the terminal; tests pass a pty)
};

struct ServeOptions {
    std::string dir;
    int port = 0;  // 0: a free port
};

struct CommandLine {
    enum class Command { Help, Run, Dev, Serve, LuaApi };
    Command command = Command::Help;
    RunOptions run;
    ServeOptions serve;
    std::string luaApiDir;  // Command::LuaApi: where lua-api.md and velto.d.lua go
    std::string help;   // Command::Help: the text to print
    std::string error;  // not empty: the command line is wrong, this says why (one line)
    bool ok() const { return error.empty(); }
};

// `args` are the arguments after the program name. Checks the form only;
// whether files exist is checked when the command runs.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();

}  // namespace app

// docs/getting-started.md, run as written: its fenced shell blocks, in
// order, in a fresh temporary folder, with this build's velto and
// velto-pack first on the PATH. A step that fails fails the test with the
// output, so the document cannot drift from the tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "TempDir.h"

namespace fs = std::filesystem;
using velto_test::TempDir;

namespace {

// The ```sh blocks of a Markdown text, in order.
std::vector<std::string> ShellBlocks(const std::string& text) {
    std::vector<std::string> blocks;
    std::istringstream in(text);
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line == "```sh") {
            inside = true;
            block.clear();
        } else if (inside && line == "```") {
            inside = false;
            blocks.push_back(block);
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

TEST(GettingStarted, TheDocumentsShellBlocksRunAsWritten) {
    const std::string doc = TempDir::Read(VELTO_SOURCE_DIR "/docs/getting-started.md");
    const auto blocks = ShellBlocks(doc);
    ASSERT_GE(blocks.size(), 4u);
    TempDir dir;
    std::string script = "set -euo pipefail\ncd '" + dir.path().string() + "'\n";
    for (const auto& b : blocks) script += b;
    // The first block points the PATH at a checkout's build; this build goes first.
    script += "test -f hello.png && test -f device.png\n";
    TempDir::Write(dir / "steps.sh", script);
    const std::string cmd = "env PATH='" VELTO_BINARY_DIR ":" VELTO_BINARY_DIR "/tools/pack:'\"$PATH\" XDG_CACHE_HOME='" +
                            (dir / "cache").string() + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy bash '" +
                            (dir / "steps.sh").string() + "' > '" + (dir / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string out = TempDir::Read(dir / "out.txt");
    ASSERT_EQ(status, 0) << out.substr(out.size() > 8000 ? out.size() - 8000 : 0);
    EXPECT_NE(out.find("[mygame] main panel shown"), std::string::npos) << "velto dev reached the main scene";
    EXPECT_NE(out.find("server list, configuration and version check: skipped"), std::string::npos);
    EXPECT_NE(out.find("[mygame] greeting: Hello from Lua"), std::string::npos);
    EXPECT_NE(out.find("[mygame] greeting: Hello from version 2"), std::string::npos) << "the device took the update";
    EXPECT_TRUE(fs::exists(dir / "cache/velto/dev")) << "the dev cache went to XDG_CACHE_HOME";
}

}  // namespace

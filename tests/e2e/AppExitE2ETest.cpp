// How `velto run` ends when the start-up is stuck on an error: exit status 1
// and a "velto: <the error>" line, whether the dialog waits with no one to
// answer it (no terminal, no --yes), --yes keeps retrying a network that
// cannot be reached until the run's frame limit, or the server is refused
// outright (plain http to another host: no request is ever sent).
#include <gtest/gtest.h>

#include <filesystem>

#include "ChildProcess.h"
#include "TempDir.h"
#include "tools/pack/AppPackage.h"
#include "tools/pack/BundleBuilder.h"

using namespace velto_test;
namespace fs = std::filesystem;

TEST(AppExitTest, ARunStuckOnAnErrorDialogExitsOneAndSaysWhy) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(velto::pack::BuildBundles(VELTO_SOURCE_DIR "/demo/content", dir / "bundles", &error)) << error;
    const fs::path app = dir / "app.zip";
    ASSERT_TRUE(velto::pack::BuildAppPackage(dir / "bundles", app, {1, 1001, 0}, &error)) << error;
    struct Case {
        const char* what;
        const char* server;
        std::vector<std::string> extra;
        const char* said;
    };
    // Loopback port 1: nothing listens there, so the server list cannot be fetched.
    const Case cases[] = {
        {"no one to answer (input closed)", "http://127.0.0.1:1/", {"--frames", "100"},
         "velto: no answer to the dialog \"网络错误\""},
        {"--yes until the frame limit", "http://127.0.0.1:1/", {"--yes", "--fast", "--frames", "400"},
         "velto: the start-up did not get past: "},
        {"a refused server", "http://game.invalid/", {"--yes", "--fast", "--frames", "400"},
         "velto: start-up ended: "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path log = dir / ("run" + std::to_string(n) + ".log");
        std::vector<std::string> argv = {std::string(VELTO_BINARY_DIR) + "/velto", "run", "--package", app.string(),
                                         "--data", (dir / ("data" + std::to_string(n++))).string(), "--server",
                                         c.server};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        ChildProcess velto(argv, log.string());
        ASSERT_TRUE(velto.Started());
        ASSERT_TRUE(velto.WaitFor(std::chrono::seconds(60))) << "the run did not end: " << TempDir::Read(log);
        const int status = velto.Wait();
        const std::string text = TempDir::Read(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
    }
}

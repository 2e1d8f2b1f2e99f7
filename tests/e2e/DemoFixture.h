#pragma once
// The sample game as `make demo` builds it, booted in-process on the engine
// clock: demo/content in bundles, packaged and published alike, the sample
// game server named in the server list, booted to the main scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "host/scenes/ScenesManager.h"
#include "host/update/UpdateBootFixture.h"
#include "tools/gameserver/GameServer.h"
#include "tools/pack/BundleBuilder.h"

namespace velto_test {

class DemoBootTest : public UpdateBootTest {
protected:
    // The sample game server's draws and player, for tests that need others.
    explicit DemoBootTest(tools::GameServerOptions options = {.game = {.seed = 11, .startCoins = 500}})
        : game(std::move(options)) {}

    tools::GameServer game;
    TempDir work;

    // `input`: scripted touches reach the engine's input.
    void BootDemo(bool input = false) {
        namespace fs = std::filesystem;
        ASSERT_TRUE(game.Start());
        const fs::path bundles = work.path() / "bundles";
        std::string error;
        ASSERT_TRUE(velto::pack::BuildBundles(VELTO_SOURCE_DIR "/demo/content", bundles, &error)) << error;
        ContentSet content;
        for (const auto& entry : fs::recursive_directory_iterator(bundles))
            if (entry.is_regular_file())
                content.files[fs::relative(entry.path(), bundles).generic_string()] = TempDir::Read(entry.path());
        SetUpDevice(content);  // the scenes as `velto run` has them

        velto::pack::ServerTreeOptions tree;
        tree.versions = {content.resourceVersion, content.codeVersion, content.appSize};
        tree.config.channel = server.channel;
        tree.config.baseUrl = server.Base();
        tree.serverList.gameServerUrl = game.url();
        ASSERT_TRUE(velto::pack::BuildServerTree(bundles, server.root(), tree, &error)) << error;
        if (input) engine::Input::Attach(fx->engine);
        fx->world.LoadScene("Initialize");
        fx->Step(0.1);  // the scene's root makes the boot component, which makes the managers
        ASSERT_TRUE(BootThrough());
    }
    // Whether the demo's script logged "[demo] TEXT..." .
    bool Said(const std::string& text) const { return fx->log.Contains(engine::LogLevel::Info, "[demo] " + text); }
};

}  // namespace velto_test

// The demo's content built as the two sets a boot test needs: the packaged
// one (bundles1, in app.zip, content version 1, code version 1001) and the
// server's (bundles2), which adds a data file so that a run asks about the
// download and fetches it before it plays.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/pack/AppPackage.h"
#include "tools/pack/BundleBuilder.h"

namespace velto_test {

struct DemoContentSets {
    std::filesystem::path packaged, server, app;
};

inline bool BuildDemoContentSets(const std::filesystem::path& dir, DemoContentSets* out, std::string* error) {
    namespace fs = std::filesystem;
    out->packaged = dir / "bundles1";
    out->server = dir / "bundles2";
    out->app = dir / "app.zip";
    const fs::path src2 = dir / "src2";
    if (!velto::pack::BuildBundles(VELTO_SOURCE_DIR "/demo/content", out->packaged, error)) return false;
    fs::copy(VELTO_SOURCE_DIR "/demo/content", src2, fs::copy_options::recursive);
    fs::create_directories(src2 / "Data/Levels");
    {
        std::ofstream data(src2 / "Data/Levels/Rounds.bytes", std::ios::binary);
        for (int i = 0; i < 300000; ++i) data.put(char((i * 131) ^ (i >> 7)));
    }
    return velto::pack::BuildBundles(src2, out->server, error) &&
           velto::pack::BuildAppPackage(out->packaged, out->app, {1, 1001, 0}, error);
}

}  // namespace velto_test

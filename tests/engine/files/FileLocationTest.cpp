#include "engine/files/FileLocation.h"

#include <gtest/gtest.h>

namespace {
// Rows are filled by position. When ok is false, kind and entry are mere fillers: the loop moves
// on after it has matched the error text.
struct Case {
    const char* input;
    bool ok;
    engine::FileLocation::Kind kind;
    const char* path;   // expected path, or a piece of the error when !ok
    const char* entry;
};
using K = engine::FileLocation::Kind;

// The split is at the "!" that starts the assets marker, not at the first one: "/my
// dir/a!b.zip!assets/x" gives "/my dir/a!b.zip" and "assets/x". An entry keeps its "assets"
// folder, loses outer slashes and has doubled ones joined.
const Case kCases[] = {
    {"/data/velto.bytes", true, K::Disk, "/data/velto.bytes", ""},
    {"relative/file.txt", true, K::Disk, "relative/file.txt", ""},
    {"file:///data/velto.bytes", true, K::Disk, "/data/velto.bytes", ""},
    {"FILE:///data/x", true, K::Disk, "/data/x", ""},
    {"jar:file:///pkg/app.zip!/assets/velto.bytes", true, K::Package, "/pkg/app.zip", "assets/velto.bytes"},
    {"jar:file:///pkg/app.zip!/assets/", true, K::Package, "/pkg/app.zip", "assets"},
    {"jar:file:///pkg/app.zip!assets/a/b.xab", true, K::Package, "/pkg/app.zip", "assets/a/b.xab"},
    // A folder URL glued to "/" + name.
    {"jar:file:///pkg/app.zip!/assets//videos/1.mp4", true, K::Package, "/pkg/app.zip", "assets/videos/1.mp4"},
    {"/pkg/app.zip!assets/data/config.xab", true, K::Package, "/pkg/app.zip", "assets/data/config.xab"},
    {"/pkg/app.zip!/assets/data/config.xab", true, K::Package, "/pkg/app.zip", "assets/data/config.xab"},
    {"/pkg/app.zip!assets", true, K::Package, "/pkg/app.zip", "assets"},
    {"file:///pkg/app.zip!assets/x", true, K::Package, "/pkg/app.zip", "assets/x"},
    {"/my dir/a!b.zip!assets/x", true, K::Package, "/my dir/a!b.zip", "assets/x"},
    // "!assetsX" is no marker: an ordinary file name.
    {"/pkg/app.zip!assetsX/y", true, K::Disk, "/pkg/app.zip!assetsX/y", ""},

    {"", false, K::Disk, "empty", ""},
    {"jar:file:///pkg/app.zip", false, K::Disk, "no \"!\"", ""},
    {"jar:file:///pkg/app.zip!/lib/arm64/libgame.so", false, K::Disk, "outside the package's assets", ""},
    {"jar:file:///pkg/app.zip!/AndroidManifest.xml", false, K::Disk, "outside", ""},
    {"jar:file:///pkg/app.zip!/assets/../lib/x.so", false, K::Disk, "unsafe entry", ""},
    {"/pkg/app.zip!assets/./x", false, K::Disk, "unsafe entry", ""},
    {"/pkg/app.zip!assets/a\\b", false, K::Disk, "unsafe entry", ""},
    {"jar:file://pkg/app.zip!/assets/x", false, K::Disk, "absolute", ""},
    {"jar:http://host/app.zip!/assets/x", false, K::Disk, "unsupported archive URL", ""},
    {"!assets/x", false, K::Disk, "package path is empty", ""},
    {"file://relative/x", false, K::Disk, "absolute", ""},
    {"http://127.0.0.1/x", false, K::Disk, "network URL", ""},
    {"ftp://host/x", false, K::Disk, "unsupported URL scheme", ""},
};
}  // namespace

TEST(FileLocation, ParsesEveryForm) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        engine::FileLocation loc;
        std::string error;
        bool ok = engine::ParseFileLocation(c.input, loc, &error);
        // A wrong verdict ends the whole test, while the field checks below let the remaining rows
        // run.
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(loc.kind, c.kind);
        EXPECT_EQ(loc.path, c.path);
        EXPECT_EQ(loc.entry, c.entry);
    }
}

TEST(FileLocation, NetworkUrls) {
    EXPECT_TRUE(engine::IsNetworkUrl("http://a/b"));
    EXPECT_TRUE(engine::IsNetworkUrl("HTTPS://a/b"));
    EXPECT_FALSE(engine::IsNetworkUrl("jar:file:///a.zip!/assets/x"));
    // The scheme must stand at the very start; the leading slash makes this a path.
    EXPECT_FALSE(engine::IsNetworkUrl("/http://x"));
}

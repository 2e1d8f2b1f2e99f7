// Sprites from the atlas bundles, panels filled from the layout table, and
// pictures cached in the data folder or fetched (from the in-process HTTP
// fake: what is tested is what the manager does with the replies).
#include <gtest/gtest.h>

#include "ResourcesFixture.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/ImageCodec.h"
#include "engine/files/Files.h"
#include "engine/http/FakeHttpTransport.h"
#include "engine/http/HttpClient.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace {

using velto_test::TempDir;

// Makes an opaque grey picture: all bytes get the shade, then every fourth one, the alpha, is set
// to 255. A 4 by 2 picture has 32 bytes, eight of them alpha. Tests tell pictures apart by their
// size.
std::string Png(int w, int h, uint8_t shade) {
    engine::Bitmap img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, shade);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    std::string png;
    engine::EncodePng(img, png);
    return png;
}

// Stores each name twice under the same asset path, once as a texture and once as a sprite that
// points to it; the asset kind keeps the two apart.
std::string AtlasBundle(const std::vector<std::string>& names) {
    engine::BundleWriter w;
    uint8_t shade = 40;
    for (auto& n : names) {
        const std::string asset = "assets/standaloneresources/uiatlas/common/" + n + ".png";
        // The shade grows before each use, so the four pictures in the fixture get 80, 120, 160
        // and 200.
        w.Add(asset, engine::AssetKind::Texture, Png(4, 2, shade += 40));
        engine::SpriteInfo info;
        info.texture = asset;
        w.Add(asset, engine::AssetKind::Sprite, info.ToJson());
    }
    return w.Serialize();
}

// The root and Btn have images without a sprite, which the layout table may fill; Keep brings its
// own.
const char* kPanel = R"({"name": "MainPanel", "transform": {"type": "RectTransform"},
  "components": [{"type": "Image"}],
  "children": [
    {"name": "Top", "transform": {"type": "RectTransform"}, "children": [
      {"name": "Btn", "transform": {"type": "RectTransform", "sizeDelta": [80, 30]},
       "components": [{"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Keep", "components": [{"type": "Image", "sprite": "common/keep"}]}]})";

// The entries cover four cases: an empty nodePath means the panel itself, Btn also gets a pressed
// sprite, Keep already has a sprite, and the last path leads to no node.
const char* kLayout = R"(<UILayout>
  <Panel name="MainPanel">
    <Image nodePath="" imgPath="common/bg"/>
    <Image nodePath="Top/Btn" imgPath="common/btn" pressedSprite="common/btn_down"/>
    <Image nodePath="Keep" imgPath="common/bg"/>
    <Image nodePath="No/Such/Node" imgPath="common/bg"/>
  </Panel>
</UILayout>)";

// The members depend on their order: fx builds the engine, and only then can the transport be
// installed in it.
struct PicturesTest : ::testing::Test {
    velto_test::ResourcesFixture fx{{
        {"uiatlas/common.xab", AtlasBundle({"bg", "btn", "btn_down", "keep"})},
    }};
    // The client takes ownership of the transport and the fixture keeps only a reference, which is
    // good for as long as fx lives.
    engine::FakeHttpTransport& fake =
        engine::HttpClient::UseTransport(fx.engine, std::make_unique<engine::FakeHttpTransport>());
    using Reply = engine::FakeHttpTransport::Reply;
    ResourceManager& rm() { return fx.rm(); }

    engine::RawImage* NewRawImage() { return fx.world.CreateObject("Raw")->AddComponent<engine::RawImage>(); }
    // Steps frames of the engine clock until `done` holds; the fake answers
    // in the frame after a request.
    ::testing::AssertionResult StepUntil(const std::function<bool()>& done, int frames = 10) {
        // The condition is tested before each frame, so one that already holds costs no step, and
        // once more after the last frame. The limit turns a reply that never comes into a failure
        // instead of an endless loop.
        for (int i = 0; i < frames && !done(); ++i) fx.Step(1.0 / 60.0);
        if (done()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not done after " << frames << " frames";
    }
    void ServePng(const std::string& path, const std::string& png) { fake.Serve(path, png, "image/png"); }
    size_t RequestCount() const { return fake.Requests().size(); }
    static std::string Url(const std::string& path) { return engine::FakeHttpTransport::Url(path); }
    // Gives the path a cached picture has on disk: "b.png" lies at pictures/b.png in the data
    // folder.
    std::string Cached(const std::string& name) { return fx.storage.DataFile(std::string("pictures/") + name); }
};

TEST_F(PicturesTest, SpritesAndTheirTexturesFromTheAtlasBundles) {
    auto sprite = rm().LoadSprite("common/btn");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->rect.width, 4);
    EXPECT_EQ(rm().LoadTextureSprite("common/btn"), sprite->texture);
    EXPECT_EQ(rm().LoadSprite("common/btn"), sprite);  // one loaded object
    // An unknown name in a known atlas and an unknown atlas both give none.
    EXPECT_FALSE(rm().LoadSprite("common/nothing"));
    EXPECT_FALSE(rm().LoadTextureSprite("other/btn"));
}

TEST_F(PicturesTest, TheLayoutTableFillsAPanelHandedOutByTheUiPool) {
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/uilayout/uilayout.xml", engine::AssetKind::Text, kLayout);
    w.Add("assets/standaloneresources/uilayout/mainpanel.prefab", engine::AssetKind::Template,
          velto_test::CompiledTemplate(kPanel));
    // The fixture is already running, so the bundle is written first and UIManager is then told to
    // load the table from it. The panel requested afterwards gets its sprites from that table.
    fx.WriteData("uilayout.xab", w.Serialize());
    UIManager::Instance()->Load();

    engine::GameObject* panel = rm().GetGameObject(nullptr, "2D/Gui/MainPanel", true);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name(), "MainPanel");
    EXPECT_EQ(panel->GetComponent<engine::Image>()->sprite(), rm().LoadSprite("common/bg"));
    auto* btn = panel->Find("Top/Btn");
    ASSERT_TRUE(btn);
    EXPECT_EQ(btn->GetComponent<engine::Image>()->sprite(), rm().LoadSprite("common/btn"));
    const auto& state = btn->GetComponent<engine::Button>()->spriteState;
    EXPECT_EQ(state.pressedSprite, rm().LoadSprite("common/btn_down"));
    // The table gives Btn only a pressed sprite; the states it does not mention stay empty.
    EXPECT_FALSE(state.disabledSprite);
    EXPECT_FALSE(state.highlightedSprite);
    // A sprite the template carries stays.
    EXPECT_EQ(panel->Find("Keep")->GetComponent<engine::Image>()->sprite(), rm().LoadSprite("common/keep"));
    // A table entry whose node does not exist is passed over without a log line.
    EXPECT_FALSE(fx.log.Contains("No/Such/Node"));
    // The pool's template keeps its own bundle in use, not the atlas its sprites came from.
    EXPECT_TRUE(rm().GetAssetBundleData("uilayout.xab")->_GameObjects);
    EXPECT_FALSE(rm().GetAssetBundleData("uiatlas/common.xab")->_GameObjects);
}

TEST_F(PicturesTest, AFetchedPictureIsShownCachedAndNotFetchedAgain) {
    ServePng("/pics/avatars/a.png", Png(6, 3, 120));
    auto* raw = NewRawImage();
    rm().LoadSpriteFromNet(Url("/pics/"), "avatars/a.png", raw, true);
    ASSERT_TRUE(StepUntil([&] { return raw->texture() != nullptr; }));
    EXPECT_EQ(raw->texture()->width(), 6);
    ASSERT_TRUE(engine::FileExists(Cached("avatars/a.png")));
    engine::Bitmap stored;
    ASSERT_TRUE(engine::DecodeImage(TempDir::Read(Cached("avatars/a.png")), stored));
    // The cache stores JPEG data even under a name ending in .png, so readers must go by the
    // content and not by the extension.
    EXPECT_EQ(engine::DetectImageFormat(TempDir::Read(Cached("avatars/a.png"))), engine::ImageFormat::Jpeg);
    EXPECT_EQ(stored.width, 6);

    auto* other = NewRawImage();
    rm().LoadSpriteFromNet(Url("/pics/"), "avatars/a.png", other, true);
    // There is no Step between the request and this check, so the texture must have been set
    // within the call.
    EXPECT_TRUE(other->texture());  // from the cache, at once
    EXPECT_EQ(RequestCount(), 1u);
    auto* local = NewRawImage();
    rm().LoadTextureLocal("avatars/a.png", local);
    EXPECT_TRUE(local->texture());
}

TEST_F(PicturesTest, WithoutAutoDownAPictureIsShownButNotKept) {
    ServePng("/b.png", Png(2, 2, 90));
    auto* raw = NewRawImage();
    // With false the picture is not written to disk, so the second request below finds no cached
    // copy and goes out again, which makes two.
    rm().LoadSpriteFromNet(Url("/"), "b.png", raw, false);
    ASSERT_TRUE(StepUntil([&] { return raw->texture() != nullptr; }));
    EXPECT_FALSE(engine::FileExists(Cached("b.png")));
    auto* again = NewRawImage();
    rm().LoadSpriteFromNet(Url("/"), "b.png", again, false);
    ASSERT_TRUE(StepUntil([&] { return again->texture() != nullptr; }));
    EXPECT_EQ(RequestCount(), 2u);
}

TEST_F(PicturesTest, ErrorRepliesAndUndecodableBytesAreNeverShownOrCached) {
    fake.Get("/missing.png", [](const engine::HttpRequest&, Reply& r) {
        r.status = 404;
        r.Set(Png(2, 2, 10), "image/png");  // a picture, but an error status
    });
    // The content type claims a picture, but the body is not one; decoding decides, not the
    // header.
    fake.Serve("/junk.png", "<html>", "image/png");
    for (const char* name : {"missing.png", "junk.png"}) {
        auto* raw = NewRawImage();
        const size_t before = RequestCount();
        rm().LoadSpriteFromNet(Url("/"), name, raw, true);
        // No texture will appear to wait for. The request count alone would hold before the reply
        // is handled, so the wait also requires that no task is left running.
        ASSERT_TRUE(StepUntil([&] { return RequestCount() > before && fx.engine.tasks().Count() == 0; }));
        fx.Step(0.02);
        EXPECT_FALSE(raw->texture()) << name;
        EXPECT_FALSE(engine::FileExists(Cached(name))) << name;
    }
    EXPECT_TRUE(fx.log.Contains(engine::LogLevel::Error, "status 404"));
    EXPECT_TRUE(fx.log.Contains(engine::LogLevel::Error, "does not decode"));
}

TEST_F(PicturesTest, ALateReplyNeverOverwritesANewerPictureAndReplacedTexturesAreReleased) {
    fake.Get("/slow.png", [](const engine::HttpRequest&, Reply& r) {
        r.Set(Png(9, 9, 1), "image/png");
        // Holding this reply lets the later request for fast.png finish first.
        r.hold = true;  // answered only when released
    });
    ServePng("/fast.png", Png(3, 3, 200));
    auto* raw = NewRawImage();
    rm().LoadSpriteFromNet(Url("/"), "slow.png", raw, true);
    // Makes sure the slow request is really on its way before the second one takes over the same
    // RawImage.
    ASSERT_TRUE(StepUntil([&] { return RequestCount() == 1; }));
    rm().LoadSpriteFromNet(Url("/"), "fast.png", raw, true);
    ASSERT_TRUE(StepUntil([&] { return raw->texture() != nullptr; }));
    EXPECT_EQ(raw->texture()->width(), 3);
    // A weak pointer, so that the test itself does not keep the texture alive and expired() can
    // show its release.
    std::weak_ptr<engine::Texture> fast = raw->texture();
    fake.Release();
    ASSERT_TRUE(StepUntil([&] { return fx.engine.tasks().Count() == 0; }));
    EXPECT_EQ(raw->texture()->width(), 3);            // the late reply was dropped
    // The overtaken reply is not cached either, although its request asked for that.
    EXPECT_FALSE(engine::FileExists(Cached("slow.png")));

    // A newer local picture replaces the shown one, which is then freed.
    engine::Bitmap big;
    big.width = big.height = 5;
    // Five by five pixels with four bytes each make the 100 bytes.
    big.rgba.assign(100, 255);
    ASSERT_TRUE(ResourceManager::writeTextureTofile(*engine::TextureFromBitmap(big), "big.jpg"));
    rm().LoadTextureLocal("big.jpg", raw);
    EXPECT_EQ(raw->texture()->width(), 5);
    EXPECT_TRUE(fast.expired());
}

TEST_F(PicturesTest, PictureNamesAreCheckedAndStayInTheirFolder) {
    // This file lies in the data folder, one level above pictures/, where "../velto.bytes" would
    // lead.
    fx.WriteData("velto.bytes", "manifest");
    auto* raw = NewRawImage();
    // The names try a parent folder, an absolute path, a backslash, an empty path segment and an
    // empty name. Loading and fetching must both refuse them.
    for (const char* bad : {"../velto.bytes", "/tmp/x.png", "a\\b.png", "a//b.png", ""}) {
        rm().LoadSpriteFromNet(Url("/"), bad, raw, true);
        EXPECT_FALSE(ResourceManager::getLocalTexture(bad)) << bad;
    }
    fx.Step(0.02);
    // The name is checked before anything is sent, so no request goes out even after a frame.
    EXPECT_EQ(RequestCount(), 0u);
    EXPECT_TRUE(fx.log.Contains(engine::LogLevel::Error, "unsafe picture name"));
    engine::Bitmap px;
    px.width = px.height = 1;
    px.rgba = {1, 2, 3, 255};
    EXPECT_FALSE(ResourceManager::writeTextureTofile(*engine::TextureFromBitmap(px), "../velto.bytes"));
    // Without the "../" the same name is accepted, but it lands in pictures/, so the file of that
    // name one level up keeps its text.
    ASSERT_TRUE(ResourceManager::writeTextureTofile(*engine::TextureFromBitmap(px), "velto.bytes"));
    EXPECT_EQ(TempDir::Read(fx.storage.DataFile("velto.bytes")), "manifest");
    // A damaged cached file reads as none, with the cause logged.
    TempDir::Write(Cached("broken.jpg"), "\xFF\xD8\xFF not really");
    EXPECT_FALSE(ResourceManager::getLocalTexture("broken.jpg"));
    EXPECT_TRUE(fx.log.Contains(engine::LogLevel::Error, "broken.jpg"));
    EXPECT_FALSE(ResourceManager::getLocalTexture("never-written.jpg"));
}

}  // namespace

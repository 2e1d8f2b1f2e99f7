/*
 * Checks loading of packed assets, from files and from memory: lookup by name and kind, sharing of
 * loaded objects, isolation of a damaged entry, and the two ways to unload. All but one test start
 * from the bytes SampleBundle builds, which hold six entries because AddPicture stores a texture
 * and a sprite under one name. The bundle keeps what it has loaded, so several tests compare
 * pointers rather than contents. Only the first two tests go through files; the rest hand the
 * serialized bytes to LoadFromMemory.
 */
#include "engine/bundle/AssetBundle.h"

#include <gtest/gtest.h>

#include "BundleTestAssets.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/files/Storage.h"
#include "engine/files/TestStorage.h"

namespace {

using engine::AssetBundle;
using engine::AssetKind;

// Order matters here: the corruption test damages entries[0] and then loads it as a TextAsset, so
// a text entry has to stay first.
std::string SampleBundle() {
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/data/config/consttable.xml", AssetKind::Text, "<ConstTable/>");
    // The length is given because a plain literal would end at its leading zero byte and store an
    // empty payload.
    w.Add("assets/standaloneresources/data/config/blob.bytes", AssetKind::Bytes, std::string("\0\xff", 2));
    // Unequal sides make a swap of width and height show up in the rect and width checks.
    velto_test::AddPicture(w, "assets/standaloneresources/uiatlas/common/btn_ok.png", 6, 3);
    w.Add("assets/standaloneresources/sounds/click.mp3", AssetKind::AudioClip, "ID3fake");
    w.Add("unknown.data", AssetKind::Data, "raw", "NoSuchType");
    return w.Serialize();
}

TEST(AssetBundleTest, OpensFromTheDataFolderAndThePackage) {
    // The same relative path is filled under both roots, one copy through the storage's
    // constructor and one through DataFile, so the loop can open each by its full path.
    velto_test::TestStorage storage({{"data/config.xab", SampleBundle()}});
    velto_test::TempDir::Write(storage.DataFile("data/config.xab"), SampleBundle());
    for (const std::string& path : {engine::Storage::PackageAssetsPath() + "data/config.xab",
                                    engine::Storage::WritablePath() + "data/config.xab"}) {
        // Declared inside the loop, so a reason left by the first path can't be printed for the
        // second.
        std::string error;
        auto b = AssetBundle::LoadFromFile(path, &error);
        ASSERT_TRUE(b) << path << ": " << error;
        auto text = b->LoadAsset<engine::TextAsset>("assets/standaloneresources/data/config/consttable.xml");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), "<ConstTable/>");
        b->Unload(true);
    }
}

TEST(AssetBundleTest, MissingOrBrokenFilesGiveNoneWithAReason) {
    velto_test::TestStorage storage;
    std::string truncated = SampleBundle();
    // Dropping the last ten bytes leaves the start of the file as it was, so this case differs
    // from the junk file, which is wrong from its first byte.
    truncated.resize(truncated.size() - 10);
    velto_test::TempDir::Write(storage.DataFile("cut.xab"), truncated);
    velto_test::TempDir::Write(storage.DataFile("junk.xab"), "not a bundle at all");
    for (const char* name : {"missing.xab", "cut.xab", "junk.xab"}) {
        std::string error;
        EXPECT_FALSE(AssetBundle::LoadFromFile(storage.DataFile(name), &error)) << name;
        EXPECT_FALSE(error.empty());
    }
}

TEST(AssetBundleTest, NamesMatchWithoutCaseAndExtensionAndTheKindPicks) {
    auto b = AssetBundle::LoadFromMemory(SampleBundle(), "mem");
    ASSERT_TRUE(b);
    // Other letter case and no ".png", yet it finds the entry. Texture and sprite share this name,
    // so the requested type alone decides which one is returned.
    auto sprite = b->LoadAsset<engine::SpriteAsset>("Assets/StandAloneResources/uiatlas/common/btn_ok");
    auto texture = b->LoadAsset<engine::TextureAsset>("assets/standaloneresources/uiatlas/common/btn_ok");
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(texture);
    EXPECT_EQ(sprite->texture(), texture);  // the sprite shares the loaded texture
    // AddPicture sets only the texture name in SpriteInfo, so the 6 by 3 rect has to come from the
    // size of the loaded picture.
    EXPECT_EQ(sprite->info().rect, glm::vec4(0, 0, 6, 3));
    EXPECT_EQ(texture->width(), 6);
    ASSERT_TRUE(sprite->sprite());
    EXPECT_EQ(sprite->sprite()->texture, texture->texture());
    // These are SolidPng's default colours; PNG is lossless, so the comparison can be exact.
    EXPECT_EQ(texture->texture()->GetPixel(0, 0), engine::Color::FromBytes(200, 100, 50, 255));
    // Repeated requests answer the same object.
    EXPECT_EQ(b->LoadAsset<engine::SpriteAsset>("assets/standaloneresources/uiatlas/common/btn_ok.png"), sprite);
    // The wrong kind is none, not a mistyped object.
    EXPECT_FALSE(b->LoadAsset<engine::AudioClip>("assets/standaloneresources/uiatlas/common/btn_ok"));
    auto clip = b->LoadAsset<engine::AudioClip>("assets/standaloneresources/sounds/click");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->format(), "mp3");
    auto bytes = b->LoadAsset<engine::TextAsset>("assets/standaloneresources/data/config/blob");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->bytes(), std::string("\0\xff", 2));
    auto data = b->LoadAsset<engine::DataAsset>("unknown.data");
    ASSERT_TRUE(data);
    // A type name that nothing knows is no failure for a data entry: the name and the raw bytes
    // are handed on as stored.
    EXPECT_EQ(data->typeName(), "NoSuchType");
    EXPECT_EQ(data->bytes(), "raw");
}

TEST(AssetBundleTest, CorruptEntryFailsAloneAndLoadAllSkipsIt) {
    std::string file = SampleBundle();
    std::vector<engine::BundleEntry> entries;
    ASSERT_TRUE(engine::ParseBundleIndex(file, entries));
    // Flips one bit inside the payload, turning the "C" of "<ConstTable/>" into "B". The index
    // stays intact, so the bundle still opens and the damage surfaces only when this entry is
    // loaded.
    file[entries[0].offset + 1] ^= 1;
    auto b = AssetBundle::LoadFromMemory(file, "mem");
    ASSERT_TRUE(b);
    std::string error;
    EXPECT_FALSE(b->LoadAsset<engine::TextAsset>(entries[0].name, &error));
    EXPECT_NE(error.find("corrupt"), std::string::npos);
    // Capture starts after the direct load above, so the logged error found below can only come
    // from LoadAllAssets.
    engine::ScopedLogCapture log;
    auto all = b->LoadAllAssets();
    EXPECT_EQ(all.size(), entries.size() - 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "corrupt"));
    // With six entries, five objects come back; the result closes the gap and keeps the index
    // order, so the second entry moves to the front.
    EXPECT_EQ(all[0].first, entries[1].name);
}

TEST(AssetBundleTest, SpriteWithMissingTextureOrBadPictureIsNone) {
    engine::BundleWriter w;
    engine::SpriteInfo info;
    info.texture = "nowhere.png";
    w.Add("lonely", AssetKind::Sprite, info.ToJson());
    // The signature is a correct PNG one, so the failure has to come from decoding what follows
    // it.
    w.Add("broken.png", AssetKind::Texture, "\x89PNG\r\n\x1a\n garbage");
    // The only entry called "self" is this sprite, so its search for a texture of that name must
    // end in none instead of loading the sprite again.
    info.texture = "self";
    w.Add("self", AssetKind::Sprite, info.ToJson());
    auto b = AssetBundle::LoadFromMemory(w.Serialize(), "mem");
    ASSERT_TRUE(b);
    std::string error;
    EXPECT_FALSE(b->LoadAsset<engine::SpriteAsset>("lonely", &error));
    EXPECT_FALSE(b->LoadAsset<engine::TextureAsset>("broken", &error));
    EXPECT_FALSE(b->LoadAsset<engine::SpriteAsset>("self", &error));
}

TEST(AssetBundleTest, UnloadWithAndWithoutLoadedObjects) {
    auto b = AssetBundle::LoadFromMemory(SampleBundle(), "mem");
    auto kept = b->LoadAsset<engine::TextAsset>("assets/standaloneresources/data/config/consttable.xml");
    // With false, the bundle closes but objects already handed out stay usable; only new requests
    // get none.
    b->Unload(false);
    EXPECT_FALSE(b->IsLoaded());
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_EQ(kept->text(), "<ConstTable/>");
    EXPECT_FALSE(b->LoadAsset<engine::TextAsset>("assets/standaloneresources/data/config/consttable.xml"));

    auto b2 = AssetBundle::LoadFromMemory(SampleBundle(), "mem");
    auto sprite = b2->LoadAsset<engine::SpriteAsset>("assets/standaloneresources/uiatlas/common/btn_ok");
    engine::Ref<engine::Asset> ref(std::static_pointer_cast<engine::Asset>(sprite));
    ASSERT_TRUE(ref);
    // With true, loaded assets are destroyed even while someone holds them. The shared pointer
    // keeps the sprite object itself in memory, so it can still be asked, but it has let go of its
    // texture and picture.
    b2->Unload(true);
    EXPECT_FALSE(ref);  // destroyed assets read as none
    EXPECT_TRUE(sprite->IsDestroyed());
    EXPECT_FALSE(sprite->texture());
    EXPECT_FALSE(sprite->sprite());
}

TEST(AssetBundleTest, UnloadUnusedAssetsDropsOnlyWhatNobodyHolds) {
    auto b = AssetBundle::LoadFromMemory(SampleBundle(), "mem");
    auto held = b->LoadAsset<engine::TextAsset>("assets/standaloneresources/data/config/consttable.xml");
    // Weak pointers don't count as holders, so after these two lines only the bundle keeps the
    // sprite, while the texture is also held by the sprite.
    std::weak_ptr<engine::Asset> sprite = b->LoadAsset<engine::SpriteAsset>("assets/standaloneresources/uiatlas/common/btn_ok");
    std::weak_ptr<engine::Asset> texture = b->LoadAsset<engine::TextureAsset>("assets/standaloneresources/uiatlas/common/btn_ok");
    EXPECT_FALSE(sprite.expired());
    // The texture becomes free only once the sprite is gone, so a single pass that looked at the
    // texture first would count 1.
    EXPECT_EQ(AssetBundle::UnloadUnusedAssets(), 2u);  // the sprite, then its texture
    EXPECT_TRUE(sprite.expired());
    EXPECT_TRUE(texture.expired());
    // The same pointer comes back, which shows the held asset was kept and not loaded anew.
    EXPECT_EQ(held, b->LoadAsset<engine::TextAsset>("assets/standaloneresources/data/config/consttable.xml"));
    // A dropped asset loads again on request.
    EXPECT_TRUE(b->LoadAsset<engine::SpriteAsset>("assets/standaloneresources/uiatlas/common/btn_ok"));
}

}  // namespace

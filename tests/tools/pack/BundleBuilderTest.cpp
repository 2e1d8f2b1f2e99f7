/*
 * Builds asset bundles from small source folders and loads the results through the resource
 * manager, so packer and loader are held to the same format and path rules. The fixture cases
 * write sources to a temporary folder, build into the fixture's data folder and then ask the
 * manager for the assets. One case runs the packer as a separate process to check its exit status
 * and messages. The failure cases need no resource manager: they build into throwaway folders and
 * look for the cause in the error text.
 */
#include "tools/pack/BundleBuilder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <tuple>
#include <utility>

#include "engine/bundle/AnimationClip.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/ImageCodec.h"
#include "engine/bundle/MeshAsset.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/ScreenSnapshot.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "host/core/ComponentTypes.h"
#include "host/resources/ResourcesFixture.h"
#include "host/ui/EveryControlTemplate.h"
#include "host/ui/ProgressBar.h"
#include "host/ui/Tab.h"
#include "host/ui/TextMask.h"

namespace fs = std::filesystem;
using velto_test::TempDir;

namespace {

// Fills all four channels with 200, alpha included. The cast to size_t comes first so that the
// whole product is computed in that type: 8 by 4 pixels give 8 * 4 * 4 = 128 bytes.
std::string Png(int w, int h) {
    engine::Bitmap img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, 200);
    std::string png;
    engine::EncodePng(img, png);
    return png;
}

// Ten files that together give the eight bundles listed in the first test. The folder decides the
// bundle: Prefabs/Scene becomes prefabs/scene.xab, and the picture and its .sprite.json share
// uiatlas/common.xab. A file added here in a new folder changes that list.
void WriteSources(const fs::path& src) {
    TempDir::Write(src / "Data/Config/ConstTable.xml", "<ConstTable><iGlobalCD>7</iGlobalCD></ConstTable>");
    TempDir::Write(src / "Prefabs/Scene/House.prefab", velto_test::TemplateJson("House", "home"));
    TempDir::Write(src / "uiatlas/common/btn_ok.png", Png(8, 4));
    TempDir::Write(src / "uiatlas/common/btn_ok.png.sprite.json", R"({"pivot": [0, 1], "border": [1, 1, 1, 1]})");
    TempDir::Write(src / "2D/Gui/UILayout.xml", R"(<r><p name="MainPanel"><i nodePath="" imgPath="common/btn_ok"/></p></r>)");
    TempDir::Write(src / "2D/Gui/MainPanel.prefab", velto_test::TemplateJson("MainPanel", "panel"));
    TempDir::Write(src / "Lua/GameLogic/Main.lua", "print('hello')");
    TempDir::Write(src / "common/shaders/GuideMask.shader", "shader source");
    TempDir::Write(src / "sounds/click.mp3", "ID3 not really");
    TempDir::Write(src / "dependencies.json", R"({"prefabs/scene.xab": ["common/shaders.xab"]})");
}

// TEST_F needs a class derived from ::testing::Test; the second base supplies the storage folder,
// the resource manager and the world that the tests use.
struct BundleBuilderTest : ::testing::Test, velto_test::ResourcesFixture {};

TEST_F(BundleBuilderTest, BuiltBundlesLoadThroughTheResourceManager) {
    TempDir src;
    WriteSources(src.path());
    velto::pack::BundleBuildResult r;
    std::string error;
    // Straight into the data folder, as a download would put them.
    ASSERT_TRUE(velto::pack::BuildBundles(src.path(), storage.data(), &error, &r)) << error;
    // The vector comparison is exact and ordered, so an extra bundle, a missing one or a different
    // order fails. Names are lower case although the source folders are not, and dependencies.json
    // turns up as dependency.xab.
    EXPECT_EQ(r.bundles, (std::vector<std::string>{"common/shaders.xab", "data/config.xab", "dependency.xab",
                                                   "prefabs/scene.xab", "scripts.xab", "sounds.xab", "uiatlas/common.xab",
                                                   "uilayout.xab"}));
    EXPECT_EQ(r.scripts, 1u);

    rm().LoadAssetBundleDependency();
    // This must be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(rm().GetAssetBundleDependency("prefabs/scene.xab"));
    EXPECT_EQ(*rm().GetAssetBundleDependency("prefabs/scene.xab"), std::vector<std::string>{"common/shaders.xab"});
    EXPECT_NE(ResourceManager::GetFileData("Data/Config/ConstTable.xml").value_or("").find("iGlobalCD"),
              std::string::npos);
    // The path keeps its mixed case and drops the .prefab extension. The value "home" is the
    // second argument given to TemplateJson in WriteSources, so finding it shows that component
    // data survived packing.
    auto* house = rm().LoadGameObject("Prefabs/Scene/House");
    ASSERT_TRUE(house);
    EXPECT_EQ(house->GetComponent<velto_test::Tag>()->value, "home");
    EXPECT_TRUE(rm().GetAssetBundleData("common/shaders.xab"));
    // Scripts are asked for relative to the Lua folder: Lua/GameLogic/Main.lua in the sources is
    // GameLogic/Main.lua here.
    EXPECT_EQ(rm().GetLuaScriptFileData("GameLogic/Main.lua").value_or(""), "print('hello')");
    auto sprite = rm().LoadAsset<engine::SpriteAsset>("uiatlas/common/btn_ok", true);
    ASSERT_TRUE(sprite);
    // The pivot comes from the .sprite.json file beside the picture, the width of 8 below from the
    // PNG itself, so both halves of the sprite have to reach the loader.
    EXPECT_EQ(sprite->info().pivot, glm::vec2(0, 1));
    EXPECT_EQ(sprite->texture()->width(), 8);
    // The source is named GuideMask.shader; the lower-case request has to find it all the same.
    EXPECT_TRUE(rm().LoadAsset<engine::ShaderAsset>("common/shaders/guidemask.shader", true));
    EXPECT_EQ(rm().LoadAsset<engine::AudioClip>("sounds/click.mp3", true)->format(), "mp3");
    // The layout has to be loaded before its panel entries can be looked up; MainPanel is declared
    // in UILayout.xml.
    UIManager::Instance()->Load();
    ASSERT_TRUE(UIManager::Instance()->GetUIConfig("MainPanel"));
    auto* panel = rm().GetGameObject(nullptr, "2D/Gui/MainPanel", true);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name(), "MainPanel");
}

TEST_F(BundleBuilderTest, AnimationClipsAreCompiledAndLoad) {
    TempDir src;
    TempDir::Write(src / "Common/Animations/Shared/Zoom.anim",
                   R"({"wrapMode": "Loop", "curves": [{"path": "Cam", "property": "position",
                       "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, 0, 5]}]}],
                       "events": [{"time": 1, "function": "OnMid"}]})");
    std::string error;
    ASSERT_TRUE(velto::pack::BuildBundles(src.path(), storage.data(), &error)) << error;
    auto clip = rm().LoadAsset<engine::AnimationClip>("Common/Animations/Shared/Zoom.anim", true);
    ASSERT_TRUE(clip);
    // The clip states no length, so it follows from the last key at 2 seconds, not from the event
    // at 1 second.
    EXPECT_FLOAT_EQ(clip->length(), 2.0f);
    EXPECT_EQ(clip->wrapMode(), engine::WrapMode::Loop);
    ASSERT_EQ(clip->data().events.size(), 1u);
    EXPECT_EQ(clip->data().events[0].function, "OnMid");
    // Between z = 0 at time 0 and z = 5 at time 2, time 1 is halfway, which gives 2.5.
    EXPECT_FLOAT_EQ(clip->data().curves.at(0).Evaluate(1).z, 2.5f);
}

// velto-pack itself, as a user runs it; its output and exit status.
std::pair<int, std::string> RunVeltoPack(const std::string& args) {
    // popen captures only standard output, so 2>&1 joins the error stream to it; without that, the
    // messages the callers search for could be missing from the result.
    const std::string command = std::string(VELTO_PACK_EXE) + " " + args + " 2>&1";
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {-1, out};
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the child and returns a wait status, not the exit code, so it has to be
    // unpacked. A child that did not exit normally gives -1, which the callers see as a failure
    // because it is not 0.
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(BundleBuilderTest, TheTemplateOfEveryControlKindPassesVeltoPacksCheckAndLoads) {
    // Registers the component types in this process, where the template is loaded. The packer runs
    // as a process of its own and gets nothing from this call.
    RegisterHostComponentTypes();
    TempDir src;
    TempDir::Write(src / "2D/Gui/EveryControl.prefab", velto_test::kEveryControlTemplate);
    // The command goes through a shell, so each path is put in single quotes to keep spaces in it
    // from splitting the argument.
    const std::string dirs = "'" + src.path().string() + "' '" + storage.data().string() + "'";
    auto [status, out] = RunVeltoPack("bundles " + dirs);
    ASSERT_EQ(status, 0) << out;
    auto* panel = rm().GetGameObject(nullptr, "2D/Gui/EveryControl", true);
    ASSERT_TRUE(panel);
    Step(0.02);
    EXPECT_TRUE(panel->Find("Tab")->GetComponent<Tab>()->isOn());
    // The tab has to end up in the group component that sits on the panel's root object, not
    // merely in some group.
    EXPECT_EQ(panel->Find("Tab")->GetComponent<Tab>()->group(), panel->GetComponent<TabGroup>());
    EXPECT_EQ(panel->Find("Bar")->GetComponent<ProgressBar>()->ProgressValue(), 500);
    EXPECT_TRUE(panel->Find("Mask")->GetComponent<TextMask>());
    EXPECT_EQ(panel->Find("Input")->GetComponent<engine::InputField>()->characterLimit, 8);

    // One misspelt field, one reference to nothing: the build fails naming
    // the file and the field.
    std::string bad = velto_test::kEveryControlTemplate;
    // 14 is the length of "characterLimit", and only its first occurrence is changed. The error
    // must then give the file, the component with the misspelt field, and the object that holds
    // it.
    bad.replace(bad.find("characterLimit"), 14, "characterLimt");
    TempDir::Write(src / "2D/Gui/EveryControl.prefab", bad);
    std::tie(status, out) = RunVeltoPack("bundles " + dirs);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("EveryControl.prefab: InputField.characterLimt at \"Input\": no such field"), std::string::npos)
        << out;
    // Starts again from the good template, so the broken reference is the only fault in this run
    // and the earlier misspelling cannot cause the failure.
    bad = velto_test::kEveryControlTemplate;
    // The quotes belong to the search text, which makes it 10 characters long and matches the
    // whole reference, not part of a longer path.
    bad.replace(bad.find("\"Bar/Fill\""), 10, "\"Bar/Gone\"");
    TempDir::Write(src / "2D/Gui/EveryControl.prefab", bad);
    std::tie(status, out) = RunVeltoPack("bundles " + dirs);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("\"Bar/Gone\" names no object"), std::string::npos) << out;
}

// A mesh asset from OBJ text: packed, loaded through the resource manager,
// named by a template's mesh renderer and drawn by a camera.
TEST_F(BundleBuilderTest, MeshAssetsArePackedLoadedAndDrawn) {
    RegisterHostComponentTypes();
    TempDir src;
    // A 4 x 4 square about the origin facing a camera at -z, and a triangle.
    TempDir::Write(src / "Models/Board.obj",
                   "# board\nv -2 -2 0\nv 2 -2 0\nv 2 2 0\nv -2 2 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                   "f 1/1 4/4 3/3 2/2\n");
    TempDir::Write(src / "Prefabs/Scene/Board.prefab", R"({"name": "Board", "components": [
        {"type": "MeshRenderer", "mesh": {"asset": "Models/Board.obj"}, "color": [1, 0.5, 0, 1], "lit": false}]})");
    std::string error;
    ASSERT_TRUE(velto::pack::BuildBundles(src.path(), storage.data(), &error)) << error;
    auto asset = rm().LoadAsset<engine::MeshAsset>("Models/Board.obj", true);
    ASSERT_TRUE(asset);
    ASSERT_TRUE(asset->mesh());
    EXPECT_EQ(asset->mesh()->vertices.size(), 4u);
    // The one face has four corners and is split into two triangles, hence 2 * 3 = 6 indices. The
    // corners still share four vertices, since each position goes with a single texture
    // coordinate.
    EXPECT_EQ(asset->mesh()->triangles.size(), 6u);
    EXPECT_EQ(asset->mesh()->uv.size(), 4u);
    auto* board = rm().LoadGameObject("Prefabs/Scene/Board");
    ASSERT_TRUE(board);
    auto* renderer = board->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(renderer);
    // The renderer has to hold the very mesh of the loaded asset, which is also what lets the
    // field be written back as an asset name below.
    EXPECT_EQ(renderer->mesh, asset->mesh());
    // Written back as the asset it came from.
    const auto* info = engine::ComponentRegistry::Shared().FindFor(*renderer);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->FindField("mesh")->get(*renderer), nlohmann::json({{"asset", asset->name()}}));

    // The screen size is shared static state. It matches the snapshot's size here and is reset at
    // the end of the test so that later tests do not inherit it.
    engine::Input::SetScreenSize(160, 120);
    auto* cam = world.CreateObject("Camera")->AddComponent<engine::Camera>();
    cam->transform()->localPosition = {0, 0, -10};
    cam->backgroundColor = engine::Color::Black();
    velto_test::ScreenSnapshot screen(160, 120);
    screen.Render(world, "mesh-asset.png");
    // (80, 60) is the middle of the 160 by 120 screen, where the board at the origin is in view.
    // The renderer is unlit, so its colour arrives unshaded: green 0.5 * 255 = 127.5, expected as
    // 128.
    EXPECT_TRUE(velto_test::Is(screen.At(80, 60), 255, 128, 0, 2)) << "the board at the centre";
    EXPECT_TRUE(velto_test::Is(screen.At(2, 2), 0, 0, 0, 0)) << "the background past it";
    engine::Input::Reset();
}

TEST(BundleBuilderFailures, BadSourcesFailTheBuildWithTheCause) {
    velto_test::RegisterTag();  // the good templates beside each bad file use it
    // One bad source: the path to write below the source folder, its contents, and a piece of text
    // the error must contain. Since only a piece is matched, a message may say more around it.
    struct Case {
        const char* file;
        std::string bytes;
        const char* expect;
    };
    const Case cases[] = {
        {"dependencies.json", R"({"prefabs/a.xab": ["prefabs/b.xab"], "prefabs/b.xab": ["prefabs/a.xab"]})", "cyclic"},
        {"dependencies.json", R"({"prefabs/a.xab": ["ghost.xab"]})", "ghost.xab"},
        {"dependencies.json", R"(["not", "an", "object"])", "dependencies.json"},
        {"Prefabs/a/Bad.prefab", R"({"name": 3})", "Bad.prefab"},
        {"uiatlas/x/broken.png", "\x89PNG\r\n\x1a\nnope", "broken.png"},
        {"Data/x/a.mat", "not json", "a.mat"},
        {"Common/Animations/Bad.anim", R"({"curves": [{"property": "size", "keys": []}]})",
         "Bad.anim: curve 0: property must be"},
        // Template references that name nothing: the file and the field.
        {"Prefabs/a/Rig.prefab",
         R"({"name": "Rig", "children": [{"name": "Arm"}],
             "components": [{"type": "CameraControl", "cameraAxisT": {"ref": "Arm/Cam"}}]})",
         "Rig.prefab: CameraControl.cameraAxisT at the root: \"Arm/Cam\" names no object"},
        {"Prefabs/a/Rig.prefab",
         R"({"name": "Rig", "children": [{"name": "Arm"}],
             "components": [{"type": "X", "t": {"ref": "Arm", "component": "Camera"}}]})",
         "X.t at the root: \"Arm\" has no Camera"},
        {"Prefabs/a/Rig.prefab",
         R"({"name": "Rig", "children": [{"name": "Arm", "components": [{"type": "Button",
             "onClick": [{"ref": "", "component": "UILuaBridge", "method": "OnOk"}]}]}]})",
         "Button.onClick[0] at \"Arm\": \"\" has no UILuaBridge"},
        {"Prefabs/a/Rig.prefab", R"({"name": "Rig", "components": [{"type": "X", "clip": {"asset": "Common/none.anim"}}]})",
         "asset \"Common/none.anim\" does not exist"},
        // Assets of a kind the field does not take; a mesh that does not read.
        {"Prefabs/a/Fx.prefab",
         R"({"name": "Fx", "components": [{"type": "ParticleSystemRenderer", "texture": {"asset": "Fx/none.png"}}]})",
         "Fx.prefab: ParticleSystemRenderer.texture at the root: asset \"Fx/none.png\" does not exist"},
        {"Prefabs/a/Fx.prefab",
         R"({"name": "Fx", "components": [{"type": "ParticleSystemRenderer", "texture": {"asset": "Prefabs/a/One.prefab"}}]})",
         "Fx.prefab: ParticleSystemRenderer.texture at the root: asset \"Prefabs/a/One.prefab\" is a template, the field "
         "takes a texture"},
        {"Prefabs/a/Fx.prefab",
         R"({"name": "Fx", "components": [{"type": "SetFlowTexMaterial", "flowTex": {"asset": "Prefabs/b/Two.prefab"}}]})",
         "SetFlowTexMaterial.flowTex at the root: asset \"Prefabs/b/Two.prefab\" is a template, the field takes a texture"},
        {"Prefabs/a/Fx.prefab",
         R"({"name": "Fx", "components": [{"type": "MeshRenderer", "mesh": {"asset": "Prefabs/b/Two.prefab"}}]})",
         "MeshRenderer.mesh at the root: asset \"Prefabs/b/Two.prefab\" is a template, the field takes a mesh"},
        {"Prefabs/a/Fx.prefab",
         R"({"name": "Fx", "components": [{"type": "SelectObject", "blurShader": {"asset": "Prefabs/b/Two.prefab"}}]})",
         "SelectObject.blurShader at the root: asset \"Prefabs/b/Two.prefab\" is a template, the field takes a shader"},
        {"Models/Bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n", "Bad.obj: line 3: corner \"3\" names no vertex"},
        // Unknown component types and fields: the file and the field.
        {"Prefabs/a/Rig.prefab", R"({"name": "Rig", "children": [{"name": "Arm", "components": [{"type": "Sprocket"}]}]})",
         "Rig.prefab: unknown component type \"Sprocket\" at \"Arm\""},
        {"Prefabs/a/Rig.prefab", R"({"name": "Rig", "components": [{"type": "Image", "colour": [1, 1, 1]}]})",
         "Rig.prefab: Image.colour at the root: no such field"},
    };
    for (auto& c : cases) {
        // Fresh folders for each case keep one bad file from failing the next build.
        TempDir src, out;
        // These two good templates are the targets that some cases refer to, one in the folder of
        // the bad file and one in another. They also give the dependency cases real prefabs/a.xab
        // and prefabs/b.xab bundles, so the cycle is refused for its links and not for absent
        // bundles.
        TempDir::Write(src / "Prefabs/a/One.prefab", velto_test::TemplateJson("One", "1"));
        TempDir::Write(src / "Prefabs/b/Two.prefab", velto_test::TemplateJson("Two", "2"));
        TempDir::Write(src / c.file, c.bytes);
        std::string error;
        EXPECT_FALSE(velto::pack::BuildBundles(src.path(), out.path(), &error)) << c.file;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    {
        // Textures and meshes of the kinds their fields take pass.
        TempDir src, out;
        TempDir::Write(src / "Fx/spark.png", Png(4, 4));
        TempDir::Write(src / "Models/Tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        // Counterpart of the wrong-kind cases above: the same fields now get assets of the right
        // kind. The texture is also named once as fx/SPARK.png, so the check must ignore case.
        TempDir::Write(src / "Prefabs/a/Fx.prefab", R"({"name": "Fx", "components": [
            {"type": "ParticleSystemRenderer", "texture": {"asset": "Fx/spark.png"}},
            {"type": "SetFlowTexMaterial", "flowTex": {"asset": "fx/SPARK.png"}},
            {"type": "MeshRenderer", "mesh": {"asset": "Models/Tri.obj"}}]})");
        std::string error;
        EXPECT_TRUE(velto::pack::BuildBundles(src.path(), out.path(), &error)) << error;
    }
    {
        // References that name something pass, assets by content path in any case.
        TempDir src, out;
        TempDir::Write(src / "Common/Effects/Zoom.prefab", velto_test::TemplateJson("Zoom", "z"));
        // Not referenced by the first build. It has to exist for the second one, so that the
        // refusal is about the asset's kind and not about a missing file.
        TempDir::Write(src / "Common/Notes/Zoom.txt", "zoom");
        const std::string rig = R"({"name": "Rig", "children": [{"name": "Arm",
            "components": [{"type": "Image"}]}], "components": [{"type": "Panel_BgEffect",
            "rt_leftEffectBg": {"ref": "Arm"}, "img_bg0": {"ref": "Arm", "component": "Image"},
            "pfb_effect": [{"asset": "common/effects/zoom.prefab"}]}]})";
        TempDir::Write(src / "Prefabs/a/Rig.prefab", rig);
        std::string error;
        EXPECT_TRUE(velto::pack::BuildBundles(src.path(), out.path(), &error)) << error;
        // The list of effect templates naming a text file is refused.
        std::string text = rig;
        // 26 is the length of "common/effects/zoom.prefab". Only the asset path changes, so the
        // template that has just passed now fails for this one reason, and the error gives the
        // position in the list as [0].
        text.replace(text.find("common/effects/zoom.prefab"), 26, "common/notes/zoom.txt");
        TempDir::Write(src / "Prefabs/a/Rig.prefab", text);
        EXPECT_FALSE(velto::pack::BuildBundles(src.path(), out.path(), &error));
        EXPECT_NE(error.find("Panel_BgEffect.pfb_effect[0] at the root: asset \"common/notes/zoom.txt\" is a text, the "
                             "field takes a template"),
                  std::string::npos)
            << error;
    }
    TempDir src, out;
    // Needs a file system that tells upper from lower case; on one that does not, both paths would
    // name the same file and there would be no duplicate to refuse.
    TempDir::Write(src / "Data/a/x.xml", "1");
    TempDir::Write(src / "data/A/X.xml", "2");  // the same asset once lower-cased
    std::string error;
    EXPECT_FALSE(velto::pack::BuildBundles(src.path(), out.path(), &error));
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
}

}  // namespace

#include "host/net/HelperTool.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"

namespace {
struct Marker : engine::Component {};
}  // namespace

TEST(HelperToolTest, CreateFolderMakesEveryFolderOfThePath) {
    velto_test::TempDir dir;
    std::string base = dir.path().string() + "/";
    EXPECT_TRUE(HelperTool::CreateFolder(base, "a/b/c.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a/b/c.txt"));
    EXPECT_TRUE(HelperTool::CreateFolder(base, "top.txt"));
    EXPECT_TRUE(HelperTool::CreateFolder(base, "a/b/c.txt"));  // again: already there
}

TEST(HelperToolTest, CreateFolderRefusesUnsafePaths) {
    velto_test::TempDir dir;
    std::string base = (dir / "data").string() + "/";
    for (const char* bad : {"../x/y.txt", "/etc/x", "a/../../y", "a\\b/c", ""}) {
        SCOPED_TRACE(bad);
        engine::ScopedLogCapture log;
        EXPECT_FALSE(HelperTool::CreateFolder(base, bad));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "unsafe"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(HelperToolTest, ArrayToList) {
    std::string a[] = {"x", "y"};
    EXPECT_EQ(HelperTool::ArrayToList(a), (std::vector<std::string>{"x", "y"}));
}

TEST(HelperToolTest, ChangeParentAtOrigin) {
    velto_test::EngineFixture f;
    auto* parent = f.world.CreateObject("parent");
    parent->transform()->localPosition = {10.0f, 0.0f, 0.0f};
    auto* obj = f.world.CreateObject("obj");
    obj->transform()->localPosition = {1.0f, 2.0f, 3.0f};
    obj->transform()->SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    const glm::quat world = obj->transform()->rotation();

    glm::quat zero(0.0f, 0.0f, 0.0f, 0.0f);
    HelperTool::ChangeParentAtOrigin(obj, parent, glm::vec3(0.0f), zero);
    EXPECT_EQ(obj->parent(), parent);
    EXPECT_EQ(obj->transform()->localPosition, glm::vec3(1.0f, 2.0f, 3.0f));  // the old world position
    EXPECT_EQ(obj->transform()->localRotation, world);

    glm::quat turn(glm::radians(glm::vec3(0.0f, 0.0f, 45.0f)));
    HelperTool::ChangeParentAtOrigin(obj, parent, glm::vec3(5.0f, 0.0f, 0.0f), turn);
    EXPECT_EQ(obj->transform()->localPosition, glm::vec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(obj->transform()->localRotation, turn);

    HelperTool::ChangeParentAtOrigin(nullptr, parent, glm::vec3(1.0f), turn);
    HelperTool::ChangeParentAtOrigin(obj, nullptr, glm::vec3(1.0f), turn);
    EXPECT_EQ(obj->parent(), parent);
}

TEST(HelperToolTest, CreateFindAndDestroyChildren) {
    velto_test::EngineFixture f;
    auto* root = f.world.CreateObject("root");
    root->AddComponent<Marker>();
    auto* made = HelperTool::CreateGameObject<Marker>("child", root);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->name(), "child");
    EXPECT_EQ(made->gameObject()->parent(), root);
    auto* leaf = f.world.CreateObject("leaf", made->gameObject());
    EXPECT_EQ(HelperTool::FindInParents<Marker>(leaf), made);
    EXPECT_EQ(HelperTool::FindInParents<Marker>(root), root->GetComponent<Marker>());
    EXPECT_EQ(HelperTool::FindInParents<Marker>(nullptr), nullptr);
    auto* loose = HelperTool::CreateGameObject<Marker>("loose", nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->gameObject()->parent(), nullptr);
    EXPECT_EQ(HelperTool::FindInParents<Marker>(f.world.CreateObject("none")), nullptr);

    f.world.CreateObject("second", root);
    HelperTool::DestroyChildren(root);
    f.Step(0.02);
    EXPECT_TRUE(root->children().empty());
    EXPECT_FALSE(root->IsDestroyed());
}

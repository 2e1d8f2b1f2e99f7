/*
 * Exercises HelperTool's folder creation and its scene-object helpers: reparenting, creating and
 * finding components, clearing children and copying templates. The object tests build a small tree
 * in an EngineFixture world, call one helper and then check parents, names and local transforms.
 * Copying depends on the component registry, so tests that expect component data in a copy
 * register CellLabel first. Refusals are checked through the return value and, where the log is
 * captured, through the error it records.
 */
#include "host/net/HelperTool.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"

namespace {
// Has no data and is not registered here; it only gives the create and find helpers a type to work
// with.
struct Marker : engine::Component {};

// A registered component (only those are copied), awake only once active.
struct CellLabel : engine::Component {
    int id = 0;
    bool woke = false;
    // The flag is not a registered field and stays false on the template, so a true value on a
    // copy shows that Awake ran there.
    void Awake() override { woke = true; }
};

// Registers the type under the name that template assets use, with a getter and a setter for id.
// More than one test calls this, so the same name can be registered again within one run.
void RegisterCellLabel() {
    engine::ComponentRegistry::Shared().Register<CellLabel>("HelperToolCellLabel").Field(
        "id", [](const CellLabel& c) { return nlohmann::json(c.id); },
        [](CellLabel& c, const nlohmann::json& j) {
            // Returning false reports a value of the wrong kind and leaves id as it was.
            if (!j.is_number_integer()) return false;
            c.id = j.get<int>();
            return true;
        });
}
}  // namespace

TEST(HelperToolTest, CreateFolderMakesEveryFolderOfThePath) {
    velto_test::TempDir dir;
    std::string base = dir.path().string() + "/";
    EXPECT_TRUE(HelperTool::CreateFolder(base, "a/b/c.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b"));
    // The last part of the path is taken as a file name: its folders are made, but the file is
    // not.
    EXPECT_FALSE(std::filesystem::exists(dir / "a/b/c.txt"));
    // A path with no folder part has nothing to create and still counts as success.
    EXPECT_TRUE(HelperTool::CreateFolder(base, "top.txt"));
    EXPECT_TRUE(HelperTool::CreateFolder(base, "a/b/c.txt"));  // again: already there
}

TEST(HelperToolTest, CreateFolderRefusesUnsafePaths) {
    velto_test::TempDir dir;
    // The base is one level below the temp folder, so "../x/y.txt" would create x inside the temp
    // folder, where the last check looks for it. "a/../../y" also climbs out, since its second
    // step up leaves the base.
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
    // The object has no parent yet, so its local position and rotation are also its world ones.
    obj->transform()->SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    const glm::quat world = obj->transform()->rotation();

    // A zero position and an all-zero quaternion ask for the object's current world values, which
    // are then stored as local ones. The object thus does not stay in place: under a parent at x =
    // 10 it moves from (1, 2, 3) to (11, 2, 3).
    glm::quat zero(0.0f, 0.0f, 0.0f, 0.0f);
    HelperTool::ChangeParentAtOrigin(obj, parent, glm::vec3(0.0f), zero);
    EXPECT_EQ(obj->parent(), parent);
    EXPECT_EQ(obj->transform()->localPosition, glm::vec3(1.0f, 2.0f, 3.0f));  // the old world position
    EXPECT_EQ(obj->transform()->localRotation, world);

    glm::quat turn(glm::radians(glm::vec3(0.0f, 0.0f, 45.0f)));
    // Values other than zero are used directly as the new local position and rotation, even though
    // the parent is unchanged.
    HelperTool::ChangeParentAtOrigin(obj, parent, glm::vec3(5.0f, 0.0f, 0.0f), turn);
    EXPECT_EQ(obj->transform()->localPosition, glm::vec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(obj->transform()->localRotation, turn);

    // A null object or a null parent makes the call do nothing, so the object is not detached.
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
    // Both the child and the root carry a Marker; the search climbs from the leaf and must stop at
    // the nearest one.
    EXPECT_EQ(HelperTool::FindInParents<Marker>(leaf), made);
    // The search begins with the object itself, not with its parent.
    EXPECT_EQ(HelperTool::FindInParents<Marker>(root), root->GetComponent<Marker>());
    EXPECT_EQ(HelperTool::FindInParents<Marker>(nullptr), nullptr);
    auto* loose = HelperTool::CreateGameObject<Marker>("loose", nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->gameObject()->parent(), nullptr);
    EXPECT_EQ(HelperTool::FindInParents<Marker>(f.world.CreateObject("none")), nullptr);

    // This child has no Marker, so the clearing is seen to cover plain objects too.
    f.world.CreateObject("second", root);
    HelperTool::DestroyChildren(root);
    // The children are checked only after a step, so the test does not demand that they vanish
    // within the call itself.
    f.Step(0.02);
    EXPECT_TRUE(root->children().empty());
    EXPECT_FALSE(root->IsDestroyed());
}

// A grid's cell template kept hidden in the panel: each cell is a copy under
// the content, placed as the template is locally, active, named as asked.
TEST(HelperToolTest, AddChildFromPrefabMakesAnActiveCopyUnderTheParent) {
    velto_test::EngineFixture f;
    RegisterCellLabel();
    auto* panel = f.world.CreateObject("panel");
    panel->transform()->localPosition = {100.0f, 0.0f, 0.0f};
    auto* tpl = f.world.CreateObject("Cell", panel);
    // Switched off before the label is added below it, so the template's own label never wakes.
    tpl->SetActive(false);
    tpl->transform()->localPosition = {1.0f, 2.0f, 0.0f};
    tpl->transform()->localScale = {2.0f, 2.0f, 1.0f};
    auto* label = f.world.CreateObject("Label", tpl);
    label->AddComponent<CellLabel>()->id = 7;
    auto* content = f.world.CreateObject("content", panel);
    // Content and panel sit at different places, which tells a local copy from one that keeps its
    // world position. The template is at (101, 2, 0) in the world; keeping that under content
    // would give a local position of (1, -48, 0) and not (1, 2, 0).
    content->transform()->localPosition = {0.0f, 50.0f, 0.0f};

    engine::GameObject* cell = HelperTool::AddChildFromPrefab(content, tpl, "3");
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell, tpl);
    EXPECT_EQ(cell->name(), "3");
    EXPECT_EQ(cell->parent(), content);
    EXPECT_TRUE(cell->activeInHierarchy());
    EXPECT_EQ(cell->transform()->localPosition, glm::vec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(cell->transform()->localScale, glm::vec3(2.0f, 2.0f, 1.0f));
    auto* copied = cell->Find("Label") ? cell->Find("Label")->GetComponent<CellLabel>() : nullptr;
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->id, 7);
    EXPECT_TRUE(copied->woke);
    // The template stays as it was.
    EXPECT_FALSE(tpl->activeSelf());
    EXPECT_EQ(tpl->parent(), panel);
    EXPECT_FALSE(label->GetComponent<CellLabel>()->woke);

    // Without a name, the copy takes the template's name plus "(Clone)".
    EXPECT_EQ(HelperTool::AddChildFromPrefab(content, tpl)->name(), "Cell(Clone)");
    EXPECT_EQ(HelperTool::AddChildFromPrefab(nullptr, tpl, "root")->parent(), nullptr);
    // Only "3" and "Cell(Clone)" count here, since the copy made with a null parent became a root
    // object.
    EXPECT_EQ(content->children().size(), 2u);
}

TEST(HelperToolTest, AddChildFromPrefabFromATemplateAsset) {
    velto_test::EngineFixture f;
    RegisterCellLabel();
    engine::TemplateNode node;
    node.name = "Cell";
    // The asset is stored inactive, yet the copy must come out active, just as with a live
    // template.
    node.active = false;
    node.position = {4.0f, 5.0f, 0.0f};
    // The type name has to match the string given to Register, because that is how the component
    // is found.
    node.components.push_back({"HelperToolCellLabel", true, {{"id", 9}}});
    const engine::GameObjectTemplate asset("cell", node);
    auto* content = f.world.CreateObject("content");
    engine::GameObject* cell = HelperTool::AddChildFromPrefab(content, &asset, "0");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->name(), "0");
    EXPECT_EQ(cell->parent(), content);
    EXPECT_TRUE(cell->activeSelf());
    EXPECT_EQ(cell->transform()->localPosition, glm::vec3(4.0f, 5.0f, 0.0f));
    ASSERT_NE(cell->GetComponent<CellLabel>(), nullptr);
    EXPECT_EQ(cell->GetComponent<CellLabel>()->id, 9);
}

// No template, or a parent in another world: none, said in the log.
TEST(HelperToolTest, AddChildFromPrefabRefusesWhatItCannotPlace) {
    velto_test::EngineFixture f;
    auto* tpl = f.world.CreateObject("Cell");
    // A second world, so that its object can serve as a parent the template's copy cannot be
    // placed under.
    engine::World other;
    auto* elsewhere = other.CreateObject("elsewhere");
    struct Case {
        const char* what;
        engine::GameObject* parent;
        const engine::GameObject* prefab;
        const char* logged;
    };
    const Case cases[] = {
        {"no template", f.world.CreateObject("p"), nullptr, "no template"},
        {"another world", elsewhere, tpl, "another world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::ScopedLogCapture log;
        EXPECT_EQ(HelperTool::AddChildFromPrefab(c.parent, c.prefab, "x"), nullptr);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged));
    }
    // The cast chooses the asset overload; a bare nullptr would fit both pointer overloads and not
    // compile.
    EXPECT_EQ(HelperTool::AddChildFromPrefab(nullptr, static_cast<const engine::GameObjectTemplate*>(nullptr)), nullptr);
}

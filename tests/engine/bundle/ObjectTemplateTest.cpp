/*
 * Checks object templates from JSON text to live objects. CompileTemplate checks and packs the
 * text, a bundle delivers it as a GameObjectTemplate, and Instantiate builds the tree in the
 * fixture's world, using the shared ComponentRegistry to create components by type name and set
 * their fields. CaptureTemplate goes the other way, from a live object to nodes. Malformed
 * structure is refused while parsing, whereas unknown component types and bad field values are
 * only logged when the object is made.
 */
#include "engine/bundle/ObjectTemplate.h"

#include <gtest/gtest.h>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"

namespace {

// Records what its fields held when it woke, to show fields come first.
struct Spinner : engine::Component {
    float speed = 1.0f;
    std::string label;
    glm::vec3 axis{0, 1, 0};
    // Stays at -1 until Awake runs, so it tells "never woke" apart from any speed used here.
    float speedAtAwake = -1.0f;
    void Awake() override { speedAtAwake = speed; }
};

struct Marker : engine::Component {
    int id = 0;
};

// Stands in for the plain Transform when a template's "transform" names it as type; its anchor is
// then set like a component field.
struct TaggedTransform : engine::Transform {
    glm::vec2 anchor{0, 0};
};

// Runs before each test on a registry that outlives them, so the same names are registered again
// and again.
void RegisterTestTypes() {
    auto& r = engine::ComponentRegistry::Shared();
    r.Register<Spinner>("Spinner").Field("speed", &Spinner::speed).Field("label", &Spinner::label).Field("axis", &Spinner::axis);
    // Uses a getter and a setter in place of a member pointer. Returning false from the setter
    // refuses the value and leaves id as it was.
    r.Register<Marker>("Marker").Field(
        "id", [](const Marker& m) { return nlohmann::json(m.id); },
        [](Marker& m, const nlohmann::json& j) {
            if (!j.is_number_integer()) return false;
            m.id = j.get<int>();
            return true;
        });
    r.Register<TaggedTransform>("TaggedTransform").Field("anchor", &TaggedTransform::anchor);
}

// Covers what a template can hold: a transform of its own type, a disabled component, an inactive
// child, and a grandchild below that child.
const char* kPanel = R"({
  "name": "Panel", "layer": 5, "tag": "ui",
  "transform": {"type": "TaggedTransform", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2], "anchor": [0.5, 1]},
  "components": [{"type": "Spinner", "speed": 7.5, "label": "hi", "axis": [1, 0, 0]},
                 {"type": "Marker", "enabled": false, "id": 42}],
  "children": [
    {"name": "Icon", "components": [{"type": "Marker", "id": 1}]},
    {"name": "Hidden", "active": false, "children": [{"name": "Deep"}]}
  ]
})";

class ObjectTemplateTest : public ::testing::Test, public velto_test::EngineFixture {
protected:
    void SetUp() override { RegisterTestTypes(); }
};

TEST_F(ObjectTemplateTest, CompiledTemplateInstantiatesWithComponentsAndFields) {
    std::string compiled, error;
    ASSERT_TRUE(engine::CompileTemplate(kPanel, compiled, &error)) << error;
    engine::BundleWriter w;
    w.Add("assets/standaloneresources/2d/gui/panel.prefab", engine::AssetKind::Template, compiled);
    auto bundle = engine::AssetBundle::LoadFromMemory(w.Serialize(), "mem");
    auto tpl = bundle->LoadAsset<engine::GameObjectTemplate>("assets/standaloneresources/2d/gui/panel");
    ASSERT_TRUE(tpl);

    engine::GameObject* obj = tpl->Instantiate(world);
    ASSERT_TRUE(obj);
    // The instance gets a "(Clone)" suffix; the template keeps the bare name.
    EXPECT_EQ(obj->name(), "Panel(Clone)");
    EXPECT_EQ(obj->layer, 5);
    EXPECT_EQ(obj->tag, "ui");
    auto* tt = dynamic_cast<TaggedTransform*>(obj->transform());
    ASSERT_TRUE(tt);
    EXPECT_EQ(tt->anchor, glm::vec2(0.5f, 1.0f));
    EXPECT_EQ(tt->localPosition, glm::vec3(1, 2, 3));
    EXPECT_NEAR(tt->localEulerAngles().y, 90.0f, 1e-3);
    auto* s = obj->GetComponent<Spinner>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->speed, 7.5f);
    // Would read 1, the default, if Awake ran before the fields were applied.
    EXPECT_EQ(s->speedAtAwake, 7.5f);
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->axis, glm::vec3(1, 0, 0));
    auto* m = obj->GetComponent<Marker>();
    EXPECT_EQ(m->id, 42);
    EXPECT_FALSE(m->enabled());
    ASSERT_TRUE(obj->Find("Icon"));
    EXPECT_EQ(obj->Find("Icon")->GetComponent<Marker>()->id, 1);
    EXPECT_FALSE(obj->Find("Hidden")->activeSelf());
    // The path leads through an inactive object, so Find must not skip those.
    EXPECT_TRUE(obj->Find("Hidden/Deep"));
}

TEST_F(ObjectTemplateTest, LiveObjectCopiesCarryFieldsAndChildren) {
    engine::TemplateNode node;
    std::string error;
    ASSERT_TRUE(engine::ParseTemplate(nlohmann::json::parse(kPanel), node, &error)) << error;
    engine::GameObject* original = engine::InstantiateTemplate(world, node);
    // The template says 7.5, so a 3 in the copy proves that it was taken from the live object.
    original->GetComponent<Spinner>()->speed = 3.0f;  // a live change is copied
    // Switched off before copying, so the copy starts inactive too and its Awake waits until
    // SetActive(true) below.
    original->SetActive(false);
    engine::GameObject* copy = engine::Instantiate(*original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Panel(Clone)");
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->GetComponent<Spinner>()->speed, 3.0f);
    EXPECT_TRUE(dynamic_cast<TaggedTransform*>(copy->transform()));
    EXPECT_EQ(copy->Find("Icon")->GetComponent<Marker>()->id, 1);
    EXPECT_FALSE(copy->GetComponent<Marker>()->enabled());
    EXPECT_EQ(copy->Find("Hidden/Deep")->name(), "Deep");
    // Nothing woke while inactive.
    EXPECT_EQ(copy->GetComponent<Spinner>()->speedAtAwake, -1.0f);
    copy->SetActive(true);
    // Awake ran late but still saw the copied speed.
    EXPECT_EQ(copy->GetComponent<Spinner>()->speedAtAwake, 3.0f);
    // Capture gives the same tree back.
    auto captured = engine::CaptureTemplate(*copy);
    // Spinner and Marker make two; the transform isn't counted, as it is captured apart in
    // transformType.
    EXPECT_EQ(captured.components.size(), 2u);
    EXPECT_EQ(captured.children.size(), 2u);
    EXPECT_EQ(captured.transformType, "TaggedTransform");
}

TEST_F(ObjectTemplateTest, UnknownTypesAndBadFieldsAreLoggedAndSkipped) {
    engine::ScopedLogCapture log;
    engine::TemplateNode node;
    // Parsing succeeds although no such component exists, because type names and field values are
    // checked only against the registry when the object is built.
    ASSERT_TRUE(engine::ParseTemplate(nlohmann::json::parse(R"({"name": "X", "components": [
        {"type": "NoSuchComponent"}, {"type": "Spinner", "speed": "fast", "nofield": 1}]})"),
                                      node));
    engine::GameObject* obj = engine::InstantiateTemplate(world, node);
    ASSERT_TRUE(obj);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "NoSuchComponent"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Spinner.speed"));
    EXPECT_TRUE(log.Contains("nofield"));
    // The Spinner is still added, and the refused text leaves its speed at the default.
    EXPECT_EQ(obj->GetComponent<Spinner>()->speed, 1.0f);
}

TEST_F(ObjectTemplateTest, MalformedTemplatesAreRefused) {
    std::string deep = R"({"name":"d"})";
    // Each round wraps the tree in one more parent, so the result is nested past kMaxTemplateDepth
    // whatever that limit is.
    for (int i = 0; i < engine::kMaxTemplateDepth + 2; ++i) deep = R"({"children":[)" + deep + "]}";
    const std::string cases[] = {
        "not json",
        "[1,2]",
        R"({"name": 5})",
        R"({"layer": 40})",
        R"({"transform": {"position": [1, 2]}})",
        R"({"transform": {"rotation": "up"}})",
        R"({"components": [{"speed": 1}]})",
        R"({"components": [{"type": "Spinner", "enabled": "yes"}]})",
        R"({"children": {}})",
        R"({"surprise": true})",
        deep,
    };
    for (auto& text : cases) {
        std::string compiled, error;
        EXPECT_FALSE(engine::CompileTemplate(text, compiled, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    engine::TemplateNode n;
    std::string error;
    EXPECT_FALSE(engine::LoadCompiledTemplate("\xff\x00garbage", n, &error));
    // A CBOR array claiming an absurd length (the reader throws even when
    // told not to) and values nested past any use.
    EXPECT_FALSE(engine::LoadCompiledTemplate(std::string("\x9b\x22\x22\x1c\x00\xe7\x1c\x00\x00\xe7", 10), n, &error));
    std::vector<engine::TemplateNode> roots;
    EXPECT_FALSE(engine::LoadCompiledScene(std::string("\x9b\x22\x22\x1c\x00\xe7\x1c\x00\x00\xe7", 10), roots, &error));
    // The nesting sits inside a field's value, where the limit on child objects doesn't count it,
    // so values need a depth check of their own. The message is tested to make sure that this
    // check, and not another one, refused it.
    const std::string deepField =
        R"({"components": [{"type": "Spinner", "label": )" + std::string(5000, '[') + std::string(5000, ']') + "}]}";
    std::string compiled;
    EXPECT_FALSE(engine::CompileTemplate(deepField, compiled, &error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    // The same danger in packed form: a reader that calls itself for each level would go 100000
    // calls deep.
    EXPECT_FALSE(engine::LoadCompiledTemplate(std::string(100000, '\x81'), n, &error));  // [[[[...
}

TEST_F(ObjectTemplateTest, SceneFilesMakeTheirRoots) {
    std::string compiled, error;
    ASSERT_TRUE(engine::CompileScene(R"({"roots": [{"name": "Camera"}, {"name": "Light", "active": false}]})",
                                     compiled, &error))
        << error;
    std::vector<engine::TemplateNode> roots;
    ASSERT_TRUE(engine::LoadCompiledScene(compiled, roots, &error));
    // Loading gives only nodes; objects appear when the scene is instantiated, one per root and in
    // file order.
    engine::SceneAsset scene("s", roots);
    auto made = scene.Instantiate(world);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->name(), "Camera");
    EXPECT_FALSE(made[1]->activeSelf());
}

}  // namespace

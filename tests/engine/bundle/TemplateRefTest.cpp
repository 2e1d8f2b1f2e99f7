/*
 * Checks references that templates hold to objects, components, assets and methods. In JSON they
 * are paths or asset names; on instantiation they become live pointers into the new tree, and
 * CaptureTemplate turns them back into paths. The fixture registers the component types and
 * installs a loader that knows one asset, and Make parses and instantiates in one step. A
 * reference that can't be resolved is logged and left empty, while CheckTemplateRefs finds such
 * references without building anything.
 */
#include "engine/bundle/TemplateRef.h"

#include <gtest/gtest.h>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"

namespace {

using nlohmann::json;

// The id tells the Marker on Arm (1) from the one on Camera (2).
struct Marker : engine::Component {
    int id = 0;
};

// A component holding every kind of reference.
struct RefHolder : engine::Component {
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Transform> arm;
    engine::Ref<Marker> marker;
    std::shared_ptr<engine::TextAsset> note;
    // Holds a target and a method name; the method is looked up when the call fires, not when the
    // template loads.
    engine::MethodCall call;
    std::vector<engine::MethodCall> calls;
    std::vector<engine::Ref<engine::GameObject>> list;
};

// The registry and the asset loader are shared by the whole program, so the constructor fills them
// and the destructor takes the loader out again.
struct TemplateRefTest : velto_test::EngineFixture, ::testing::Test {
    TemplateRefTest() {
        auto& r = engine::ComponentRegistry::Shared();
        r.Register<Marker>("Marker").Field("id", &Marker::id);
        r.Register<RefHolder>("RefHolder")
            .Reference("target", &RefHolder::target)
            .Reference("arm", &RefHolder::arm)
            .Reference("marker", &RefHolder::marker)
            .Reference("note", &RefHolder::note)
            .Reference("call", &RefHolder::call)
            .Reference("calls", &RefHolder::calls)
            .Reference("list", &RefHolder::list);
        engine::SetTemplateAssetLoader([this](const std::string& path) -> std::shared_ptr<engine::Asset> {
            // Answers one path only; the test for unresolved names relies on "b.txt" getting null.
            if (path != "Common/Notes/a.txt") return nullptr;
            return note;
        });
    }
    // The loader captures this fixture, so it must not stay installed after the fixture is gone.
    ~TemplateRefTest() override { engine::SetTemplateAssetLoader(nullptr); }

    // A parse error is reported but doesn't stop the test, since a function that returns a value
    // can't use ASSERT.
    engine::GameObject* Make(const json& j) {
        engine::TemplateNode node;
        std::string error;
        EXPECT_TRUE(engine::ParseTemplate(j, node, &error)) << error;
        return engine::InstantiateTemplate(world, node);
    }

    // The loader returns this very object, so tests can compare pointers to see that the asset
    // wasn't copied.
    std::shared_ptr<engine::TextAsset> note =
        std::make_shared<engine::TextAsset>("a.txt", engine::AssetKind::Text, "hello");
    engine::ScopedLogCapture log;
};

// The holder sits on the root and refers down into its children. The null in "list" keeps its
// place as an empty entry, so the later index stays valid.
const json kRig = json::parse(R"({
    "name": "Rig",
    "components": [{"type": "RefHolder",
        "target": {"ref": "Arm/Camera"},
        "arm": {"ref": "Arm"},
        "marker": {"ref": "Arm/Camera", "component": "Marker"},
        "note": {"asset": "Common/Notes/a.txt"},
        "call": {"ref": "Arm", "component": "Marker", "method": "Ping"},
        "calls": [{"ref": "", "method": "Ping"}, {"ref": "Arm/Camera", "component": "Marker", "method": "Ping"}],
        "list": [{"ref": "Arm"}, null, {"ref": ""}]}],
    "children": [{"name": "Arm", "components": [{"type": "Marker", "id": 1}],
                  "children": [{"name": "Camera", "components": [{"type": "Marker", "id": 2}]}]}]
})");

TEST_F(TemplateRefTest, ReferencesPointIntoEachCopy) {
    // Two rigs from one template have the same names in the same world, so a search by name across
    // the world could tie the second rig to the first one's objects.
    auto* a = Make(kRig);
    auto* b = Make(kRig);
    for (auto* rig : {a, b}) {
        auto* h = rig->GetComponent<RefHolder>();
        ASSERT_TRUE(h);
        EXPECT_EQ(h->target.get(), rig->Find("Arm/Camera"));
        EXPECT_EQ(h->arm.get(), rig->Find("Arm")->transform());
        ASSERT_TRUE(h->marker);
        // Id 2 proves that the Marker was taken from Camera and not from Arm, which has one as
        // well.
        EXPECT_EQ(h->marker->id, 2);
        EXPECT_EQ(h->marker->gameObject(), rig->Find("Arm/Camera"));
        EXPECT_EQ(h->note, note);
        ASSERT_EQ(h->list.size(), 3u);
        EXPECT_EQ(h->list[0].get(), rig->Find("Arm"));
        EXPECT_FALSE(h->list[1]);
        EXPECT_EQ(h->list[2].get(), rig);
    }
    EXPECT_TRUE(log.Lines().empty() || log.Lines().back().level != engine::LogLevel::Error);
}

TEST_F(TemplateRefTest, ACopiedLiveObjectPointsIntoItselfAndKeepsOutsideTargets) {
    auto* rig = Make(kRig);
    auto* outside = world.CreateObject("Outside");
    // Fills the slot that was null with an object that isn't part of the rig.
    rig->GetComponent<RefHolder>()->list[1] = outside->ref();
    auto* copy = engine::Instantiate(*rig);
    auto* h = copy->GetComponent<RefHolder>();
    // Targets inside the copied tree must move to their counterparts in the copy; otherwise the
    // copy would steer the original's parts.
    EXPECT_EQ(h->target.get(), copy->Find("Arm/Camera"));
    EXPECT_EQ(h->arm.get(), copy->Find("Arm")->transform());
    EXPECT_EQ(h->marker->gameObject(), copy->Find("Arm/Camera"));
    EXPECT_EQ(h->call.target.get(), copy->Find("Arm"));
    EXPECT_EQ(h->calls[1].target.get(), copy->Find("Arm/Camera"));
    // An object outside the tree has no counterpart, so the copy points to the same one.
    EXPECT_EQ(h->list[1].get(), outside);
    EXPECT_EQ(h->list[2].get(), copy);

    // Captured again, the references are paths from the captured root.
    const auto captured = engine::CaptureTemplate(*copy);
    const json& fields = captured.components.at(0).fields;
    EXPECT_EQ(fields["target"], json::parse(R"({"ref": "Arm/Camera"})"));
    EXPECT_EQ(fields["marker"], json::parse(R"({"ref": "Arm/Camera", "component": "Marker"})"));
    EXPECT_EQ(fields["call"], json::parse(R"({"ref": "Arm", "component": "Marker", "method": "Ping"})"));
    // A template can only name objects by a path in its own tree, so this target is written as
    // null, though a live copy kept it.
    EXPECT_TRUE(fields["list"][1].is_null());  // outside the captured tree
}

TEST_F(TemplateRefTest, CallsFindTheirMethodWhenTheyFire) {
    auto* rig = Make(kRig);
    auto* h = rig->GetComponent<RefHolder>();
    EXPECT_FALSE(h->call.Invoke());  // nothing registered "Ping" yet
    int pinged = 0;
    // Registered after the template was loaded and after a failed Invoke, so the call can't have
    // remembered the earlier miss.
    rig->Find("Arm")->GetComponent<Marker>()->RegisterMethod("Ping", [&] { ++pinged; });
    EXPECT_TRUE(h->call.Invoke());
    EXPECT_EQ(pinged, 1);
    const engine::MethodCall call = h->call;  // the holder goes with the rig
    world.Destroy(rig);
    Step(0.02);
    // The target went with the rig, so the call reports false instead of reaching a destroyed
    // object.
    EXPECT_FALSE(call.Invoke());
}

TEST_F(TemplateRefTest, APathThatNamesNothingIsLoggedAndLeftEmpty) {
    // Works on a copy, because kRig is shared by the other tests.
    json j = kRig;
    j["components"][0]["target"] = {{"ref", "Arm/Nowhere"}};
    // Arm exists, but has no component of this type, which fails just like a missing object.
    j["components"][0]["marker"] = json::parse(R"({"ref": "Arm", "component": "Ghost"})");
    j["components"][0]["note"] = json::parse(R"({"asset": "Common/Notes/b.txt"})");
    auto* rig = Make(j);
    auto* h = rig->GetComponent<RefHolder>();
    EXPECT_FALSE(h->target);
    EXPECT_FALSE(h->marker);
    EXPECT_FALSE(h->note);
    EXPECT_TRUE(h->arm);  // the rest is still set
    int errors = 0;
    for (auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error && line.text.find("RefHolder.") != std::string::npos) ++errors;
    // One error each for target, marker and note; other lines are left out by the "RefHolder."
    // filter.
    EXPECT_EQ(errors, 3);
}

// Needs no fixture: the check reads only the parsed nodes, so a made-up type such as "A" will do.
TEST(TemplateRefCheck, ListsEveryReferenceThatNamesNothing) {
    engine::TemplateNode root;
    ASSERT_TRUE(engine::ParseTemplate(json::parse(R"({"name": "Rig",
        "components": [{"type": "A", "ok": {"ref": "Arm"}, "bad": {"ref": "Leg"},
                        "asset": {"asset": "x/y.txt"}, "list": [{"ref": ""}, {"ref": "Arm", "component": "Nope"}]}],
        "children": [{"name": "Arm", "components": [{"type": "Marker", "back": {"ref": "../Rig"}}]}]})"),
                                      root));
    // A predicate takes the place of the asset loader. It accepts "x/y.txt", so the asset
    // reference is not among the problems.
    const auto problems = engine::CheckTemplateRefs(root, [](const std::string& p) { return p == "x/y.txt"; });
    // The root's problems come before those of its children, and a list entry is named by its
    // index.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("A.bad at the root: \"Leg\" names no object"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("A.list[1] at the root: \"Arm\" has no Nope"), std::string::npos) << problems[1];
    // Going up and down again would arrive at the root, but a path may not climb above where it
    // starts.
    EXPECT_NE(problems[2].find("Marker.back at \"Arm\": reference path \"../Rig\" leaves its tree"), std::string::npos)
        << problems[2];
}

}  // namespace

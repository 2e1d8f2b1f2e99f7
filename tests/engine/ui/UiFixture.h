/*
 * Builds small user-interface trees in a test world and clears the global input state before and
 * after each test. Canvas objects are the roots; Child puts an object with a RectTransform under a
 * parent, Box lays one out through Place, and ImageBox adds a coloured image to a Box.
 * RectInParent needs no fixture: it measures a placed rectangle so that a test can compare it.
 */
#pragma once
// An engine on a manual clock with a screen size, and helpers that build
// user-interface trees.
#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "engine/core/EngineFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace velto_test {

struct UiFixture : EngineFixture {
    explicit UiFixture(int width = 800, int height = 600) {
        // Input is static and shared by every test in the process. The screen size is set after
        // the reset so that it stands whatever the reset clears.
        engine::Input::Reset();
        engine::Input::SetScreenSize(width, height);
    }
    ~UiFixture() { engine::Input::Reset(); }

    engine::GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0, bool raycaster = true) {
        auto* go = world.CreateObject(name);
        auto* c = go->AddComponent<engine::Canvas>();
        c->sortingOrder = sortingOrder;
        if (raycaster) go->AddComponent<engine::GraphicRaycaster>();
        return go;
    }

    // A rectangle under parent: anchors, pivot, anchored position, size delta.
    static engine::RectTransform* Place(engine::GameObject* go, glm::vec2 anchorMin, glm::vec2 anchorMax,
                                       glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
        auto* rt = go->ReplaceTransform<engine::RectTransform>();
        rt->SetAnchors(anchorMin, anchorMax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }

    engine::GameObject* Child(const std::string& name, engine::GameObject* parent) {
        auto* go = world.CreateObject(name, parent);
        go->ReplaceTransform<engine::RectTransform>();
        return go;
    }

    // A centred rectangle of a size at a position (pivot at its centre).
    engine::GameObject* Box(const std::string& name, engine::GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        auto* go = Child(name, parent);
        // Both anchors sit at the parent's centre, so size is the full size and pos the offset
        // from that centre: pos x 10 with width 100 spans -40 to 60.
        Place(go, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        return go;
    }

    engine::Image* ImageBox(const std::string& name, engine::GameObject* parent, glm::vec2 pos, glm::vec2 size,
                            engine::Color color = engine::Color::White()) {
        auto* img = Box(name, parent, pos, size)->AddComponent<engine::Image>();
        img->SetColor(color);
        return img;
    }

    engine::EventSystem* Events(std::shared_ptr<engine::IPointerSource> source) {
        auto* es = world.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
        es->SetPointerSource(std::move(source));
        return es;
    }
};

// The rectangle of a child in its parent's local space.
inline engine::Rect RectInParent(const engine::RectTransform* rt) {
    const glm::mat4 m = rt->localMatrix();
    // The bounds start inside out, so the first corner sets both ends. For a rotated child the
    // result is the upright box around its corners, larger than the child itself.
    glm::vec2 mn(1e9f), mx(-1e9f);
    for (auto& c : rt->GetLocalCorners()) {
        const glm::vec2 p = glm::vec2(m * glm::vec4(c, 1.0f));
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    return engine::Rect::MinMax(mn, mx);
}

}  // namespace velto_test

#pragma once
// A text element with links and inline images. Writing `text` stores the
// markup and shows its conversion (links as colour tags, the pressed link
// in its click colour); a press and a release on the same link raise
// onHrefClick with the link's name. Quad tags get pooled image children
// placed over the boxes the text leaves for them.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Rect.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvent.h"
#include "host/resources/IRecycle.h"

namespace engine {
class Image;
}

struct HrefInfo {
    int startIndex = 0;
    int endIndex = 0;
    std::string name;
    std::vector<engine::Rect> boxes;  // hit regions, the text's local space
};

using HrefClickEvent = engine::UIEvent<std::string>;

class SuperText : public engine::Text,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler,
                  public IPanelRecycled {
public:
    std::string_view typeName() const override { return "SuperText"; }

    std::string m_orignText;
    std::vector<HrefInfo> m_HrefInfos;
    std::shared_ptr<HrefClickEvent> m_OnHrefClick = std::make_shared<HrefClickEvent>();
    // A pooled panel's return drops the script's link listeners.
    void OnPanelRecycled() override {
        if (m_OnHrefClick) DropScriptListeners(*m_OnHrefClick);
    }
    int m_curClickHrefID = -1;
    std::vector<engine::Ref<engine::Image>> m_ImagesPool;
    std::vector<int> m_ImagesVertexIndex;

    // Stores the markup and shows its conversion.
    void SetText(std::string value) override;
    const std::string& OrignText() const { return m_orignText; }

    // Marks the mesh for rebuilding, then updates the quad images.
    void SetVerticesDirty() override;

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    // The link at a point of the text's local space, or none.
    const HrefInfo* HitLocal(glm::vec2 local) const;

protected:
    // Link boxes and image places come from the fresh mesh.
    void OnRebuilt() override;

private:
    int HitTest(const engine::PointerEventData& e) const;
    void UpdateQuadImages();
    void Convert();

    std::vector<glm::vec3> mesh_;
};

// A text that measures the box of each displayed line after every rebuild,
// for the typewriter mask, and starts a mask that waited for them.
class TextMask;

class BoundText : public engine::Text {
public:
    std::string_view typeName() const override { return "BoundText"; }

    struct Box {
        glm::vec3 center{0.0f}, size{0.0f};
        float xMin() const { return center.x - size.x / 2; }
        float xMax() const { return center.x + size.x / 2; }
        float yMin() const { return center.y - size.y / 2; }
        float yMax() const { return center.y + size.y / 2; }
        void Encapsulate(glm::vec3 p);
    };

    engine::Ref<TextMask> textMask;
    const std::vector<Box>& TextBounds() const { return _textBounds; }
    bool boundsKnown() const { return _known; }
    // Per-line bounds of a text mesh of 4 vertices per character.
    void CalcBounds(const std::vector<glm::vec3>& vertices);

protected:
    void OnRebuilt() override;

private:
    std::vector<Box> _textBounds;
    bool _known = false;
};

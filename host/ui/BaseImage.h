#pragma once
// A maskable graphic showing a sprite, for graphics that build their own
// mesh from it (the circle image). Its own mesh is the plain quad over the
// rectangle; every point counts as a hit.
#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

class BaseImage : public engine::MaskableGraphic, public engine::ILayoutElement {
public:
    std::string_view typeName() const override { return "BaseImage"; }

    std::shared_ptr<engine::Sprite> m_Sprite, m_OverrideSprite;

    const std::shared_ptr<engine::Sprite>& sprite() const { return m_Sprite; }
    void SetSprite(std::shared_ptr<engine::Sprite> s);
    // The override when set, else the sprite.
    const std::shared_ptr<engine::Sprite>& overrideSprite() const { return m_OverrideSprite ? m_OverrideSprite : m_Sprite; }
    void SetOverrideSprite(std::shared_ptr<engine::Sprite> s);

    // The active sprite's texture, or white without one.
    std::shared_ptr<engine::Texture> mainTexture() const override;
    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const;

    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }
};

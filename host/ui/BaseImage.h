#pragma once
// A maskable graphic showing a sprite, for graphics that build their own
// mesh from it (the circle image). Its own mesh is the plain quad over the
// rectangle; every point counts as a hit.
#include <memory>

#include "engine/ui/SpriteGraphic.h"

class BaseImage : public engine::SpriteGraphic {
public:
    std::string_view typeName() const override { return "BaseImage"; }

    // The active sprite's texture, or white without one.
    std::shared_ptr<engine::Texture> mainTexture() const override;
    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const { return SpritePixelsPerUnit(); }

    float preferredWidth() const override;
    float preferredHeight() const override;
};

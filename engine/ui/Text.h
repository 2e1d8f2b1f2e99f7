#pragma once
// A text element: the string (with rich-text tags when enabled) laid out
// in the rectangle with the font, size, style, alignment, line spacing and
// overflow settings, in its colour. Glyphs are rasterised at the canvas's
// pixel scale so text stays sharp when the canvas scales.
#include <memory>
#include <string>

#include "engine/render/Font.h"
#include "engine/render/TextGenerator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

class Text : public MaskableGraphic, public ILayoutElement {
public:
    std::string_view typeName() const override { return "Text"; }

    Text() { color_ = Color(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1.0f); }

    const std::string& text() const { return text_; }
    virtual void SetText(std::string value);

    std::shared_ptr<Font> font;  // none: Font::Default()
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10, resizeTextMaxSize = 40;

    // The layout for the current rectangle and settings (cached).
    const TextLayout& layout();
    // The font size actually used (differs with best fit).
    int fontSizeUsed();
    // Raster pixels per local unit.
    float pixelsPerUnit() const;
    TextSettings settings() const;

    void BuildSubMeshes(std::vector<UISubMesh>& out) override;
    // The text mesh as widgets that locate characters read it: four
    // vertices per code point of the string, tags and spaces included
    // (flat quads), top-left, top-right, bottom-right, bottom-left, in the
    // rectangle's local space.
    void GetTextMeshVertices(std::vector<glm::vec3>& out);

    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }

private:
    glm::vec2 PreferredSize() const;

    std::string text_;
    // Layout groups ask for preferred sizes several times a frame.
    mutable TextSettings prefSettings_;
    mutable std::string prefText_;
    mutable glm::vec2 prefSize_{0.0f};
    mutable bool hasPref_ = false;
    TextSettings cachedSettings_;
    std::string cachedText_;
    TextLayout cached_;
    int cachedSize_ = 0;
    bool hasCache_ = false;
};

}  // namespace engine

#pragma once
// A typewriter mask over the BoundText of its first child: it reveals the
// text line by line at `speed` units a second, through the mask
// material's "_yShowLine", "_xShowOffset" and "_yShowOffset", and calls
// onSpeedEnd once when the last line is out (or the reveal is stopped).
// The Mask on the same object cuts the text by this graphic: it draws
// nothing itself, so it covers its rectangle, and its material's pass
// (Custom/TextMask) keeps only the revealed part.
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/ui/Delegate.h"
#include "engine/ui/Graphic.h"

class BoundText;
namespace engine {
class Mask;
}

using OnSpeakEndFunc = engine::Delegate<>;

class TextMask : public engine::MaskableGraphic {
public:
    std::string_view typeName() const override { return "TextMask"; }
    static constexpr const char* kShader = "Common/Shaders/TextMask.shader";
    // The engine's reveal pass, used when the content has no such shader.
    static constexpr const char* kBuiltInShader = "Custom/TextMask";

    OnSpeakEndFunc onSpeedEnd;
    float speed = 1.0f;
    bool pause = false;

    bool ReqInit() const { return _bReqInit; }
    void SetReqInit(bool v) { _bReqInit = v; }
    bool speaking() const { return _speaking; }
    void SetSpeaking(bool v);
    std::string text();
    void SetText(const std::string& words);
    void speak(const std::string& words);
    void initMask();

    int curLine() const { return _curLine; }
    float yShowLine() const { return _yShowLine; }
    float xShowOffset() const { return _xShowOffset; }
    float yShowOffset() const { return _yShowOffset; }

    void Start() override;
    void Update() override;
    // The mask draws nothing of its own; its material carries the reveal.
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }

private:
    void FindTargets();
    void ResetMask();
    void Apply();
    void Pulse();
    // A line box's bottom in the mask's rectangle, up from its bottom edge.
    // The line steps use 1.35 line heights, which suits boxes as tall as
    // their glyphs; this engine's boxes are as tall as the line, so the
    // strip is kept from reaching into the next line.
    float LineBottom(size_t line) const;

    bool _bReqInit = false;
    bool _speaking = false;
    engine::Ref<BoundText> _targeText;
    engine::Ref<engine::Mask> _targetMask;
    int _curLine = 0;
    float _yShowLine = 0, _xShowOffset = 0, _yShowOffset = 0;
    glm::vec2 _size{0.0f};
};

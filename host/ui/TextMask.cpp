/*
 * Reveals a text line by line by moving three distances held here and passing them to a shader.
 * Starting a reveal has initMask measure the rectangle and the first line box, or set _bReqInit
 * when the boxes are not known yet, which holds Update back. Update then advances _xShowOffset
 * through the current line and steps down when its width is used up. Apply turns the distances
 * into fractions of the rectangle, and Pulse refreshes the mask afterwards.
 */
#include "host/ui/TextMask.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "host/base/DebugInfo.h"
#include "host/ui/SuperText.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

// Looks up just the references that are still empty, so the entry points can call it again
// cheaply, even before Start has run.
void TextMask::FindTargets() {
    if (!_targeText && gameObject() && !gameObject()->children().empty())
        if (auto* b = gameObject()->children().front()->GetComponent<BoundText>()) _targeText = b->RefAs<BoundText>();
    if (!_targetMask && gameObject())
        if (auto* m = gameObject()->GetComponent<engine::Mask>()) _targetMask = m->RefAs<engine::Mask>();
}

namespace {
// The content's reveal shader, or (logged) the built-in one of that name,
// so a missing asset still reveals the text instead of hiding it for good.
std::shared_ptr<engine::Material> RevealMaterial() {
    // By content path: the shader loader reads the asset through the
    // resource manager (an asset's own name is its path inside its bundle,
    // which would be resolved a second time).
    auto mat = std::make_shared<engine::Material>(TextMask::kShader);
    if (mat->passCount() == 0) {
        DebugInfo::Log(std::string("TextMask: the shader ") + TextMask::kShader + " is missing; the built-in " +
                           TextMask::kBuiltInShader + " reveals the text",
                       LogLevel::Error);
        mat = std::make_shared<engine::Material>(TextMask::kBuiltInShader);
    }
    return mat;
}
}  // namespace

void TextMask::Start() {
    FindTargets();
    if (!material) material = RevealMaterial();
    ResetMask();
}

void TextMask::Pulse() {
    if (engine::Mask* m = _targetMask.get()) {
        m->SetEnabled(false);
        m->SetEnabled(true);
    }
    SetVerticesDirty();
}

// Writes the starting values to the material and leaves the members alone, so the next Apply
// replaces them with the measured distances.
void TextMask::ResetMask() {
    if (!material) material = RevealMaterial();
    material->SetFloat("_yShowLine", 1);
    material->SetFloat("_xShowOffset", 0);
    material->SetFloat("_yShowOffset", 1);
    Pulse();
}

std::string TextMask::text() {
    FindTargets();
    return _targeText ? _targeText->text() : std::string();
}

void TextMask::SetText(const std::string& words) {
    FindTargets();
    if (BoundText* t = _targeText.get()) t->SetText(words);
    ResetMask();
}

// The text goes in first because initMask measures it. _speaking is set even when measuring was
// put off; Update waits for the flag to clear.
void TextMask::speak(const std::string& words) {
    FindTargets();
    if (BoundText* t = _targeText.get()) t->SetText(words);
    initMask();
    ResetMask();
    _speaking = true;
}

void TextMask::SetSpeaking(bool v) {
    if (v) {
        initMask();
        ResetMask();
    } else if (onSpeedEnd) {
        onSpeedEnd();
    }
    _speaking = v;
}

void TextMask::initMask() {
    FindTargets();
    BoundText* t = _targeText.get();
    if (!t || t->text().empty()) return;
    // A changed text is measured at the next canvas update; wait for it.
    if (!t->boundsKnown() || t->NeedsRebuild()) {
        // initMask does not clear this flag itself. It goes through SetReqInit, and until then
        // Update does nothing.
        t->textMask = RefAs<TextMask>();
        _bReqInit = true;
        return;
    }
    _curLine = 0;
    _xShowOffset = 0;
    pause = false;
    auto* rt = rectTransform();
    _size = rt ? rt->rect().size() : glm::vec2(0.0f);
    const auto& lines = t->TextBounds();
    const float h = lines.empty() ? 0.0f : lines[0].size.y;
    // Measured up from the bottom edge: a height of 100, lines of 20 and a lineSpacing of 1 give
    // 100 - 20 * 1.35 = 73. If the first box ends at 80, the next line raises it to 80.
    _yShowLine = std::max(0.0f, _size.y - h * (t->lineSpacing + 0.35f));
    if (!lines.empty()) _yShowLine = std::max(_yShowLine, LineBottom(0));
    _yShowOffset = _size.y;
}

// Goes through world space because the text and the mask have their own transforms. With a
// rectangle from -50 to 50, a local y of 30 becomes 80. The 0 for a missing line leaves the
// callers' std::max unaffected.
float TextMask::LineBottom(size_t line) const {
    BoundText* t = _targeText.get();
    auto* rt = rectTransform();
    if (!t || !rt || line >= t->TextBounds().size()) return 0.0f;
    const auto& b = t->TextBounds()[line];
    const glm::vec3 world = t->transform()->TransformPoint({b.center.x, b.yMin(), 0.0f});
    return transform()->InverseTransformPoint(world).y - rt->rect().yMin();
}

void TextMask::Apply() {
    if (!material) return;
    // A mask without a size yet shows nothing rather than dividing by zero.
    material->SetFloat("_yShowLine", _size.y != 0 ? _yShowLine / _size.y : 0.0f);
    material->SetFloat("_xShowOffset", _size.x != 0 ? _xShowOffset / _size.x : 0.0f);
    material->SetFloat("_yShowOffset", _size.y != 0 ? _yShowOffset / _size.y : 0.0f);
    Pulse();
}

void TextMask::Update() {
    if (!_speaking || pause || _bReqInit) return;
    BoundText* t = _targeText.get();
    if (!t || !t->boundsKnown()) return;
    const auto& lines = t->TextBounds();
    if (_curLine < static_cast<int>(lines.size())) {
        const float dt = engine::Engine::HasCurrent() ? static_cast<float>(engine::Engine::Current().time().deltaTime) : 0.0f;
        const float x = _xShowOffset + dt * speed;
        const auto& line = lines[static_cast<size_t>(_curLine)];
        const float w = line.size.x;
        if (x >= w) {
            _xShowOffset = x - w;
            _curLine += 1;
            // The finished line's lower edge becomes the upper edge of the next strip: 73 moves
            // here, and _yShowLine drops to 73 - 27 = 46.
            _yShowOffset = _yShowLine;
            if (_curLine >= static_cast<int>(lines.size())) {
                // Cleared before the callback, so a speak() made from inside it stays in force.
                _speaking = false;
                if (onSpeedEnd) onSpeedEnd();
            } else {
                _yShowLine -= line.size.y * (t->lineSpacing + 0.35f);
                _yShowLine = std::max(_yShowLine, LineBottom(static_cast<size_t>(_curLine)));
            }
        } else {
            _xShowOffset = x;
        }
    } else {
        // No lines to show (an emptied text): the reveal is over.
        _speaking = false;
        if (onSpeedEnd) onSpeedEnd();
    }
    Apply();
}

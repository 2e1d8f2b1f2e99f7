#pragma once
// A sprite-frame animation shown in the image on the same object: mFPS
// frames a second (at most one frame per engine frame), after an optional
// delay, looping or ending once. An ending animation deactivates its
// object, runs mComplete and hands the object back to its pool when it is
// a pool instance.
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"
#include "host/resources/IRecycle.h"

namespace engine {
class Image;
}

class UIEffect : public engine::UIBehaviour, public IPanelRecycled {
public:
    std::string_view typeName() const override { return "UIEffect"; }

    float mDelta = 0.0f;
    int mIndex = 0;
    engine::Ref<engine::Image> mImage;
    int mFPS = 30;
    bool mLoop = true;
    float mDelayTime = 0.0f;
    std::vector<std::shared_ptr<engine::Sprite>> mSprites;
    std::shared_ptr<engine::UIEvent<>> mComplete = std::make_shared<engine::UIEvent<>>();
    // A pooled panel's return drops the script's completion listeners.
    void OnPanelRecycled() override { DropScriptListeners(*mComplete); }
    double mStartTime = 0.0;

    int framesPerSecond() const { return mFPS; }
    void SetFramesPerSecond(int fps) { mFPS = fps; }

    void Start() override;
    void OnEnable() override { mDelta = 0.0f; }
    void Update() override;
    void OnDestroy() override;
    void Reset();

private:
    void Show(int index);
};

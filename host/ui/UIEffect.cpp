/*
 * Steps an image through a list of sprites by accumulated frame time. Start notes the time and
 * hides the image if there is a delay; Update waits that out, then advances mIndex. When a list
 * that does not loop runs out, Update switches the object off, runs the completion and may return
 * the object to its pool.
 */
#include "host/ui/UIEffect.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "host/resources/IRecycle.h"
#include "host/resources/ResourceManager.h"

namespace {
double Now() { return engine::Engine::HasCurrent() ? engine::Engine::Current().time().time : 0.0; }
float FrameTime() {
    return engine::Engine::HasCurrent() ? static_cast<float>(engine::Engine::Current().time().deltaTime) : 0.0f;
}
}  // namespace

void UIEffect::Start() {
    mStartTime = Now();
    if (!mImage) mImage = gameObject()->GetOrAddComponent<engine::Image>()->RefAs<engine::Image>();
    if (mDelayTime > 0) mImage->SetEnabled(false);
}

void UIEffect::Show(int index) {
    if (engine::Image* img = mImage.get(); img && index >= 0 && index < static_cast<int>(mSprites.size()))
        img->SetSprite(mSprites[static_cast<size_t>(index)]);
}

void UIEffect::Update() {
    if (mDelayTime != 0) {
        if (Now() < mStartTime + mDelayTime) return;
        mDelayTime = 0;
        if (engine::Image* img = mImage.get()) img->SetEnabled(true);
    }
    // With fewer than two sprites the animation does not advance, so mComplete does not run
    // either.
    if (!gameObject()->activeInHierarchy() || mSprites.size() <= 1) return;
    mDelta += FrameTime();
    const float rate = mFPS < 1 ? 0.0f : 1.0f / static_cast<float>(mFPS);
    if (mDelta > rate) {
        // At 30 frames a second the step is about 0.033, so a delta of 0.05 leaves 0.017 for the
        // next update. An mFPS below 1 gives a step of 0 and a new sprite on each update that
        // takes time.
        mDelta = rate > 0 ? mDelta - rate : 0.0f;
        ++mIndex;
        if (mIndex >= static_cast<int>(mSprites.size())) {
            mIndex = 0;
            if (!mLoop) {
                engine::Ref<engine::GameObject> self = gameObject()->ref();
                gameObject()->SetActive(false);
                // The local copy keeps the event alive if a listener destroys this component,
                // whose OnDestroy resets mComplete.
                if (auto done = mComplete) done->Invoke();
                // The completion may have destroyed or pooled the object.
                engine::GameObject* obj = self.get();
                if (!obj || obj->IsDestroyPending()) return;
                // An object that the completion switched on again is in use and stays out of the
                // pool.
                if (obj->GetComponent<IRecycle>() && !obj->activeSelf()) ResourceManager::UnloadGameObject(obj);
                return;
            }
        }
        Show(mIndex);
    }
}

void UIEffect::Reset() {
    mDelta = 0;
    mIndex = 0;
    if (!mSprites.empty() && mImage) Show(0);
}

void UIEffect::OnDestroy() {
    mSprites.clear();
    mComplete.reset();
}

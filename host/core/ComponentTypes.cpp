/*
 * Runs the registration functions of the UI, scene, animation, video, input, effect and particle
 * component types one after another, on the first call only.
 */
#include "host/core/ComponentTypes.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/video/MediaPlayerType.h"
#include "engine/particles/ParticleTypes.h"
#include "host/effects/EffectLifetime.h"
#include "host/effects/MaterialAnimation.h"
#include "host/effects/ScreenComponents.h"
#include "host/effects/SceneBlur.h"
#include "host/input/CameraControl.h"
#include "host/input/SelectObject.h"
#include "host/resources/SceneComponentTypes.h"
#include "host/resources/UiComponentTypes.h"
#include "host/ui/ListTypes.h"
#include "host/ui/UiControlTypes.h"

void RegisterHostComponentTypes() {
    // The initialiser of a function-local static runs once, even when threads arrive together, so
    // repeated calls register nothing twice. The lambda returns a bool only to give the static a
    // value, and the void cast keeps it from counting as unused.
    static const bool once = [] {
        RegisterUiComponentTypes();
        RegisterUiControlTypes();
        RegisterListTypes();
        RegisterSceneComponentTypes();
        engine::RegisterAnimationComponentType();
        engine::RegisterAnimatorComponentType();
        engine::video::RegisterMediaPlayerType();
        RegisterCameraControlType();
        RegisterSelectObjectType();
        RegisterSceneBlurType();
        engine::RegisterParticleTypes();
        RegisterEffectLifetimeTypes();
        RegisterMaterialAnimationTypes();
        RegisterScreenComponentTypes();
        return true;
    }();
    (void)once;
}

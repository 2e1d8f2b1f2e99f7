#pragma once
// Ready-made animations of user-interface and scene objects for the
// scripts. Each operation builds its tweens, starts them, and answers the
// handle (when it has one) so a script can stop or chain it.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/tween/TweenHandle.h"
#include "host/base/StageAllSceneSingleton.h"

namespace engine {
class GameObject;
class Component;
class Text;
}  // namespace engine

class GlideManager : public VeltoEngine::StageAllSceneSingleton<GlideManager> {
public:
    // Sizes of the corner walk's rectangle.
    static constexpr float kWalkWidth = 310.0f;
    static constexpr float kWalkHeight = 43.0f;

    // Runs the icon round a 310 x 43 rectangle from where it stands, each
    // side lasting time seconds, turning a quarter just before each corner;
    // forever with loop. The second object is not used.
    void DoMoveWithMore(engine::GameObject* icon, engine::GameObject* second, float time, bool loop);
    // The given tweens together from time 0 (a none is left out), so the
    // sequence lasts as long as the longest; forever with loop.
    engine::TweenHandle DOSequence(const std::vector<engine::TweenHandle>& tweens, bool loop);
    // Puts the scrollbar's value at 0 and holds it there for a second.
    void onSkipToBottomShow(engine::Component* scrollbar);
    // Types the text (rich-text tags kept whole) over time seconds.
    engine::TweenHandle DoText(float time, engine::Component* text, const std::string& value);
    engine::TweenHandle DoScale(engine::GameObject* obj, glm::vec3 from, glm::vec3 to, float time);
    engine::TweenHandle DoAnchorMove(engine::GameObject* element, glm::vec2 from, glm::vec2 to, float time,
                                     bool loop);
    engine::TweenHandle DOAnchorPosY(engine::GameObject* element, float endValue, float duration, bool snapping);
    // rotateMode: 0 fast, 1 fast beyond 360, 2 world axis add, 3 local axis add.
    engine::TweenHandle DORotate(engine::GameObject* obj, glm::vec3 endValue, float duration, int rotateMode);
    // Shakes the position with a strength of (local x, local y, 1), vibrato
    // 10, randomness 90; forever with loop.
    engine::TweenHandle DOShark(engine::GameObject* obj, float duration, bool loop);
};

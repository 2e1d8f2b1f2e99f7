/*
 * Loads a scene across frames while the caller polls a shared operation object, which both the
 * caller and the task keep alive.
 */
#include "host/scenes/SceneLoadOperation.h"

#include "engine/core/Engine.h"

std::shared_ptr<SceneLoadOperation> SceneLoadOperation::Start(engine::Component& owner, std::string sceneName) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName_ = std::move(sceneName);
    owner.StartTask(Run(op));
    return op;
}

engine::Task SceneLoadOperation::Run(std::shared_ptr<SceneLoadOperation> op) {
    co_await engine::NextFrame{};
    // What a streamed load reports before it activates the scene.
    op->progress_ = 0.9f;
    // Lets a frame pass at 0.9 before the load itself runs.
    co_await engine::NextFrame{};
    op->succeeded_ = engine::CurrentWorld().LoadScene(op->sceneName_);
    op->progress_ = 1.0f;
    op->done_ = true;
}

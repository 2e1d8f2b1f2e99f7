#pragma once
// An engine scene load in progress, as the scene manager sees it: progress
// from 0 to 1 and done once the scene's objects exist. The load runs as a
// frame task of the component that starts it: the old scene goes and the
// new one is made a frame after the start, so the caller can show the
// progress meanwhile.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Task.h"

class SceneLoadOperation {
public:
    // Starts loading `sceneName` (replacing the current scene) as a task of `owner`.
    static std::shared_ptr<SceneLoadOperation> Start(engine::Component& owner, std::string sceneName);

    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // Whether the engine knew the scene and made it.
    bool succeeded() const { return succeeded_; }
    const std::string& sceneName() const { return sceneName_; }

private:
    static engine::Task Run(std::shared_ptr<SceneLoadOperation> op);

    std::string sceneName_;
    float progress_ = 0.0f;
    bool done_ = false;
    bool succeeded_ = false;
};

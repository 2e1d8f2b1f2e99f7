#pragma once
// The selection outline on a scene camera, set up as the demo's table has
// it: an outline camera under it that sees only the selected layer
// (disabled, so it never draws itself into the frame) and the outline's
// five shaders by their content paths.
#include <memory>
#include <string>

#include "engine/bundle/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "host/input/SelectObject.h"

namespace velto_test {

inline std::shared_ptr<engine::ShaderAsset> ShaderFile(const char* path, const char* name) {
    return std::make_shared<engine::ShaderAsset>(path, std::string("Shader \"") + name + "\" { }");
}

struct OutlineRig {
    engine::Camera* camera = nullptr;  // the outline camera
    SelectObject* select = nullptr;
};

inline OutlineRig AddOutline(engine::World& world, engine::GameObject* sceneCamera, int selectedLayer) {
    OutlineRig rig;
    rig.camera = world.CreateObject("OutlineCamera", sceneCamera)->AddComponent<engine::Camera>();
    rig.camera->cullingMask = 1u << selectedLayer;
    rig.camera->backgroundColor = engine::Color::Clear();
    rig.camera->SetEnabled(false);
    SelectObject* sel = rig.select = sceneCamera->AddComponent<SelectObject>();
    sel->outterLineCamera = rig.camera->RefAs<engine::Camera>();
    sel->compositeShader = ShaderFile("Common/Shaders/OutLineComposite.shader", "Custom/OutLineComposite");
    sel->blurShader = ShaderFile("Common/Shaders/OutLineBlur.shader", "Custom/TwoTapBlur");
    sel->cutoffShader = ShaderFile("Common/Shaders/OutLineCutoff.shader", "Custom/OutLineCutoff");
    sel->OutlineShader = ShaderFile("Common/Shaders/OutLine.shader", "Custom/OutLine");
    sel->OutlineShaderRed = ShaderFile("Common/Shaders/OutLineRed.shader", "Custom/OutLineRed");
    return rig;
}

}  // namespace velto_test

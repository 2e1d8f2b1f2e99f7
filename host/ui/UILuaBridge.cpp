#include "host/ui/UILuaBridge.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UIBehaviour.h"

const std::vector<std::string>& UILuaBridge::_ctrlNames() {
    static const std::vector<std::string> names = {"Tab",    "Button", "SuperText", "Text",     "InputField", "Toggle",
                                                   "Slider", "Dropdown", "Image",   "RawImage", "ProgressBar", "Switch"};
    return names;
}

engine::Component* UILuaBridge::GetMainComponent(std::string_view namePath) {
    engine::GameObject* child = gameObject() ? gameObject()->Find(namePath) : nullptr;
    if (!child) {
        engine::LogInfo("没有找到" + std::string(namePath));
        return nullptr;
    }
    const std::vector<engine::UIBehaviour*> controls = child->GetComponents<engine::UIBehaviour>();
    for (const std::string& kind : _ctrlNames())
        for (engine::UIBehaviour* c : controls)
            if (c->typeName() == kind) return c;
    return child->transform();
}

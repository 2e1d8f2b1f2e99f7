#pragma once
// Fades, disables or makes click-through a whole subtree. Alpha multiplies
// down the tree; a group that ignores parent groups starts afresh.
#include <glm/vec2.hpp>

#include "engine/ui/CanvasRaycastFilter.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class CanvasGroup : public UIBehaviour, public ICanvasRaycastFilter {
public:
    std::string_view typeName() const override { return "CanvasGroup"; }

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    bool IsRaycastLocationValid(glm::vec2, const Camera*) override { return blocksRaycasts; }
};

// Whether the groups at and above an object let its widgets be used.
bool GroupsAllowInteraction(const GameObject* go);

}  // namespace engine

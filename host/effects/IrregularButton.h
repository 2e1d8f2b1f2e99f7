#pragma once
#include "engine/core/Component.h"

// Touches on nearly transparent pixels of its image pass through.
class IrregularButton : public engine::Component {
public:
    void Start() override;
};

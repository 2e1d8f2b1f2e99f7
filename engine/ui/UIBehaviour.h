#pragma once
// Base of the toolkit's components. typeName() is the component's own kind
// ("Button", "Text", ...); classes derived outside the toolkit return their
// own, so lookups by kind never confuse a derived widget with its base.
#include <string_view>

#include "engine/core/Component.h"

namespace engine {

class UIBehaviour : public Component {
public:
    virtual std::string_view typeName() const = 0;
    bool IsActive() const { return isActiveAndEnabled(); }
};

}  // namespace engine

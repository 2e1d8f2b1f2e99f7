#pragma once
// A selectable that raises onClick when clicked (pressed and released over
// it) while interactable.
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    std::string_view typeName() const override { return "Button"; }

    UIEvent<> onClick;

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;

protected:
    void Press();
};

}  // namespace engine

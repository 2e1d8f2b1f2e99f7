/*
 * Registers the small screen components by name, once per process, with the shared component
 * registry.
 */
#include "host/effects/ScreenComponents.h"

#include "engine/bundle/ComponentRegistry.h"

void RegisterScreenComponentTypes() {
    static const bool once = [] {
        auto& reg = engine::ComponentRegistry::Shared();
        reg.Register<UIMaskLayer>("UIMaskLayer");
        // The text is a reference to another component, so it is registered as such and not as a
        // plain value.
        reg.Register<FPSMeter>("FPSMeter").Reference("m_text", &FPSMeter::m_text);
        reg.Register<IrregularButton>("IrregularButton");
        reg.Register<ScreenShot>("ScreenShot").Field("Capture", &ScreenShot::Capture);
        reg.Register<UICompatibility>("UICompatibility");
        return true;
    }();
    (void)once;
}

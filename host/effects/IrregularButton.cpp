/*
 * On its first frame gives the object's image an alpha hit threshold of 0.1, or logs an error when
 * there is no image.
 */
#include "host/effects/IrregularButton.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

void IrregularButton::Start() {
    if (auto* img = gameObject()->GetComponent<engine::Image>()) img->alphaHitTestMinimumThreshold = 0.1f;
    else DebugInfo::Log("IrregularButton: no image on " + gameObject()->name(), LogLevel::Error);
}

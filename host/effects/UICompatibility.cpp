/*
 * Writes to the shared touch settings, so the switch is not per component.
 */
#include "host/effects/UICompatibility.h"

#include "engine/core/GameObject.h"
#include "engine/input/TouchGestures.h"

void UICompatibility::SetCompatibility(bool value) { engine::TouchGestures::Shared().settings.gesturesOverUI = value; }

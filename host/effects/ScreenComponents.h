#pragma once
// Small screen components: the full-screen mask that fits any aspect
// ratio, the frame counter, the irregular button's hit test, the screen
// capture into a texture, and the switch that lets gestures start over the
// user interface.
#include "host/effects/UIMaskLayer.h"
#include "host/effects/FPSMeter.h"
#include "host/effects/IrregularButton.h"
#include "host/effects/ScreenShot.h"
#include "host/effects/UICompatibility.h"

// The five for object templates.
void RegisterScreenComponentTypes();

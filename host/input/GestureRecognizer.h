#pragma once
// The gesture recognizer's main component, on its own scene object.
// Waits on the gesture recognizer; filled by its own subsystem.
#include "engine/core/Component.h"

class GestureRecognizer : public engine::Component {};

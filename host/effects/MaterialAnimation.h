#pragma once
// Components that animate material properties: the water and shadow
// scrolls of scene meshes, and the flow light of a user-interface graphic.
// Their shaders' looks need a GPU; the properties are kept and animated
// exactly, and the textures draw unchanged (see the README's shaders).
#include "host/effects/WaterAnimation.h"
#include "host/effects/ShadowAnimation.h"
#include "host/effects/SetFlowTexMaterial.h"

// The three for object templates, with their settings.
void RegisterMaterialAnimationTypes();

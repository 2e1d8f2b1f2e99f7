#pragma once
// A scene-bound manager meant to be seen in scene listings; it behaves as
// StageSingleton does (visible, not kept across loads, terminated with its
// object).
#include "host/base/StageSingleton.h"

namespace VeltoEngine {

template <class T>
class StageSingletonVisible : public StageSingleton<T> {};

}  // namespace VeltoEngine

#pragma once
#include <cstdint>

// The engine scenes. Scripts see NULL_ as "NULL" (a reserved name in C++).
enum class SceneID : int32_t { NULL_ = 0, Initialize = 1, Main = 2 };

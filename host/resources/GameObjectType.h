#pragma once
// The kind of a pooled object, told by its template path.
#include <cstdint>

enum class GameObjectType : int32_t {
    GOT_NULL = 0,
    GOT_UI = 1,
    GOT_Normal = 2,
    GOT_Effect = 3,
    GOT_SpriteList = 4,
};

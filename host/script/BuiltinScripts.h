#pragma once
// Scripts built into the host: generated from host/script/*.lua at build
// time (EmbedLua.cmake), run into every state the host makes and never
// part of a game's script container.
#include <string_view>

// FrameTasks.lua: StartCoroutine and the waits, on a frame timer core.
std::string_view BuiltinFrameTasksLua();

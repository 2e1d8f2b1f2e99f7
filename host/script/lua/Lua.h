#pragma once
// The binding layer over the Lua C API, in one include for glue files.
#include "host/script/lua/CallFrame.h"
#include "host/script/lua/Callable.h"
#include "host/script/lua/Class.h"
#include "host/script/lua/Error.h"
#include "host/script/lua/FrameLoop.h"
#include "host/script/lua/Function.h"
#include "host/script/lua/Object.h"
#include "host/script/lua/Stack.h"
#include "host/script/lua/State.h"

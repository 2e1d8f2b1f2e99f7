#pragma once
// Calls from host code into the game scripts by global function name
// ("OnSettingLoad", "OnSettingChange", ...). The script host installs the
// handler when it starts, and teardown removes it before the scripts lose
// their globals; without one a call is logged and goes nowhere.
#include <functional>
#include <string>
#include <vector>

#include "host/net/StringParser.h"

namespace VeltoEngine {

using ScriptArgs = std::vector<Value>;

class ScriptCalls {
public:
    using Handler = std::function<void(const std::string& function, const ScriptArgs& args)>;
    static void SetHandler(Handler handler);
    static void CallByName(const std::string& function, const ScriptArgs& args = {});
};

}  // namespace VeltoEngine

// The scripted-touch file of headless runs. Any text either gives a script
// whose steps are in time order with fingers in range, or a line-numbered
// error. Times count from the start of their part: a wait ends its part (it
// comes after every line above it, whatever its own time) and the times
// below it start again from 0.
#include <string>

#include "engine/input/TouchScript.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto script = engine::TouchScript::Parse(velto_fuzz::Text(data, size), &error);
    if (!script) {
        FUZZ_CHECK(error.starts_with("line "));
        return 0;
    }
    double last = 0.0;
    for (const auto& step : script->steps) {
        FUZZ_CHECK(step.finger >= 0 && step.finger <= 9);
        if (step.action == engine::TouchScriptStep::Action::Wait) {
            last = 0.0;
            continue;
        }
        FUZZ_CHECK(step.time >= last);
        last = step.time;
    }
    return 0;
}
